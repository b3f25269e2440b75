#pragma once

#include "platform/speech/linux/PocketSphinxModel.h"

#include <QString>
#include <memory>

// A model's pronunciation dictionary cut down to the words its language model
// knows, kept in an anonymous file in memory. The decoder never recognises a
// word its language model lacks, so it decodes the same with this dictionary
// as with the whole one, while taking less memory and loading faster (Debian's
// English dictionary has 135,000 entries, of which 79,000 are words of its
// language model).
class PocketSphinxLexicon {
public:
    // Reads the language model's words and writes the dictionary entries of
    // those words; null when either file cannot be read.
    static std::unique_ptr<PocketSphinxLexicon> forModel(const PocketSphinxModel& model);
    ~PocketSphinxLexicon();
    PocketSphinxLexicon(const PocketSphinxLexicon&) = delete;
    PocketSphinxLexicon& operator=(const PocketSphinxLexicon&) = delete;

    // A path the decoder can open for as long as this object lives.
    QString path() const;
    int entries() const { return m_entries; }

private:
    PocketSphinxLexicon(int descriptor, int entries)
        : m_descriptor(descriptor)
        , m_entries(entries)
    {
    }
    int m_descriptor;
    int m_entries;
};
