#pragma once

#include <QString>
#include <exception>

// What a failure tells the user: the system's own texts as they are, and a
// failure of the database engine in our own words, never the engine's text
// (table and column names mean nothing to a user).
QString userErrorText(const std::exception &e);

// Whether `e` is the engine refusing a second row with a value that must be
// unique (a tag name another tag has).
bool isUniqueViolation(const std::exception &e);

// What start-up shows when the vault cannot be opened, in the language loaded
// (start-up loads the window's before it opens the vault).
QString vaultOpenFailureText(const QString &path, const std::exception &e);
