#pragma once

#include <QString>

namespace Platform {

// The persistent key-value store of 32-bit integers, 32-bit floats and strings, kept in
// "preferences.ini" under the data folder. Each value remembers its type: reading a key as
// another type gives the default. Writes stay in memory until Save (or the process ends).
// Main thread use; the file itself is safe against other processes writing it.
class PreferenceStore final
{
public:
    PreferenceStore() = delete;

    // The integer under `key`, or `defaultValue` when absent or not an integer.
    [[nodiscard]] static int GetInt(const QString &key, int defaultValue = 0);
    // Stores an integer, replacing a value of any type under `key`.
    static void SetInt(const QString &key, int value);
    // The float under `key`, or `defaultValue` when absent or not a float.
    [[nodiscard]] static float GetFloat(const QString &key, float defaultValue = 0.0f);
    // Stores a float exactly (it reads back bit for bit), replacing a value of any other type.
    static void SetFloat(const QString &key, float value);
    // The string under `key`, or `defaultValue` when absent or not a string.
    [[nodiscard]] static QString GetString(const QString &key,
                                           const QString &defaultValue = QString());
    // Stores a string, replacing a value of any type under `key`.
    static void SetString(const QString &key, const QString &value);

    // Whether `key` holds a value of any type.
    [[nodiscard]] static bool HasKey(const QString &key);
    // Removes `key` whatever its type.
    static void DeleteKey(const QString &key);
    // Removes every key.
    static void DeleteAll();
    // Writes pending changes to the file (and takes in changes other processes saved);
    // false when the file cannot be written.
    static bool Save();

    // Saves, then forgets the open file: the next call opens the one of the current data folder.
    static void Reopen();
    // The file behind the store.
    [[nodiscard]] static QString FilePath();
};

} // namespace Platform
