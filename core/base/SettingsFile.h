#pragma once

// A small settings file of the user's configuration ("key=value" a line, UTF-8), such as the window
// places. It is input from outside: read only as a regular file, never opened in a way that could
// block and never beyond MaxSettingsBytes; anything else is ignored with a note, and the console goes
// on with no settings. It is written whole (a temporary file renamed over it) without a flush: a lost
// setting costs nothing. Keys are kept as they are, so that several parts of the console can keep
// their settings in one file ("Form7.place", "board.screen").

#include <QMap>
#include <QString>

namespace birzha {

constexpr qint64 MaxSettingsBytes = 64 * 1024;

class SettingsFile
{
public:
    explicit SettingsFile(QString path);

    // Reads the file now; a missing file is no settings and no note.
    void load();
    const QString& path() const { return m_path; }
    // Why the file was not read, empty when it was (or is missing).
    const QString& note() const { return m_note; }

    QString value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    // A line end in a key or value, or "=" in a key, would change the file's lines: such a setting is
    // not kept.
    void setValue(const QString& key, const QString& value);
    const QMap<QString, QString>& values() const { return m_values; }
    bool changed() const { return m_changed; }

    // Writes every setting, the folder made when missing. Returns why it could not, empty when written.
    // A file that was there but could not be read is left as it is.
    QString save();

private:
    QString m_path;
    QString m_note;
    QMap<QString, QString> m_values;
    bool m_changed = false;
};

// The console's own settings file, $XDG_CONFIG_HOME/birzha/windows.conf: the window places and
// whatever else the console remembers between runs. Read at first need; whoever changes it saves it.
SettingsFile& consoleSettings();

// The user's configuration and data homes: $XDG_CONFIG_HOME and $XDG_DATA_HOME when they are
// absolute paths, otherwise (unset, empty or relative, which the XDG rule says to ignore)
// ~/.config and ~/.local/share.
QString userConfigHome();
QString userDataHome();

} // namespace birzha
