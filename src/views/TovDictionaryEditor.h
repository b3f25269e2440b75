#pragma once

#include "views/DictionaryEditorDraft.h"
#include "views/TovEditorSheet.h"

#include <QList>

class AppStore;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TovPlainButton;

// The sheet in which a dictionary entry is made or changed: the preferred
// name and the spellings the recogniser writes for it, one row each. It
// works on its own draft; only a save that the dictionary accepts reaches
// the store, and then the sheet closes. A refused save shows its reason in
// the sheet and keeps the draft as typed.
class TovDictionaryEditor : public TovEditorSheet {
    Q_OBJECT
public:
    TovDictionaryEditor(AppStore& store, DictionaryEditorDraft draft, QWidget* parent = nullptr);

    const DictionaryEditorDraft& draft() const { return m_draft; }

    QLineEdit* preferredNameField() const { return m_name; }
    // The variant rows' fields and remove buttons, in row order.
    QList<QLineEdit*> variantFields() const;
    QList<TovPlainButton*> removeButtons() const;
    QScrollArea* variantList() const { return m_list; }
    TovPlainButton* addVariantButton() const { return m_add; }

    void save() override;

    static constexpr int sheetWidth = 570;

private:
    struct Row {
        QUuid id;
        QWidget* widget;
        QLineEdit* field;
        TovPlainButton* remove;
    };

    void addRowWidget(const DictionaryVariantInput& variant);
    void addVariant();
    void revealLastRow();
    void removeVariant(const QUuid& id);
    void variantsChanged();
    void setVariantText(const QUuid& id, const QString& text);

    AppStore& m_store;
    DictionaryEditorDraft m_draft;
    QLineEdit* m_name;
    QScrollArea* m_list;
    QWidget* m_rowsWidget;
    QVBoxLayout* m_rows;
    QList<Row> m_rowWidgets;
    TovPlainButton* m_add;
    // A row was added past the list's greatest height: the list is to scroll
    // to its end once it knows its new extent.
    bool m_revealLastRow = false;
};
