#pragma once
// The user's own settings file: what the program remembers between runs.
#include <QSettings>

/// An ini file in the user's configuration folder; tests point QSettings' user-scope ini path
/// at a folder of their own.
QSettings UserSettings();
