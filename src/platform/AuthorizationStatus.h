#pragma once

// Whether the user lets Tovaly use a protected resource (the microphone,
// speech recognition). Values outside these four may reach a caller from a
// newer platform and count as "unknown".
enum class AuthorizationStatus {
    notDetermined,
    restricted,
    denied,
    authorized,
};
