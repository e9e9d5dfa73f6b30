#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace storeroom {

// INI file with the profile semantics users know from the original program:
// sections and keys are matched without regard to letter case, order is kept,
// values are UTF-8 text. Saving is atomic (QSaveFile).
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    // Reads the file; a missing file gives an empty document. Returns false
    // only when an existing file cannot be read.
    bool load(const QString &path);
    // Writes the document back to its path (or the given one). Throws
    // StoreroomError with the system's text on failure.
    void save(const QString &path = {}, bool privateFile = false) const;
    QString path() const { return path_; }

    QStringList sections() const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList keys(const QString &section) const;

    QString value(const QString &section, const QString &key, const QString &def = {}) const;
    int intValue(const QString &section, const QString &key, int def = 0) const;
    bool boolValue(const QString &section, const QString &key, bool def = false) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    void setInt(const QString &section, const QString &key, int value) { setValue(section, key, QString::number(value)); }
    void setBool(const QString &section, const QString &key, bool value) { setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0")); }
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);

    QString toText() const;
    void fromText(const QString &text);

private:
    struct Entry { QString key; QString value; };
    // Entries keep the file's order; the index maps a case-folded key to its
    // position so that reading and lookups stay linear in the number of keys.
    struct Section {
        QString name;
        QVector<Entry> entries;
        QHash<QString, qsizetype> index;
        Entry *find(const QString &key);
        const Entry *find(const QString &key) const;
        void set(const QString &key, const QString &value);
        void reindex();
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Section &ensureSection(const QString &name);
    void reindexSections();

    QString path_;
    QVector<Section> sections_;
    QHash<QString, qsizetype> sectionIndex_;
};

// Profile-style helpers that read and write one value straight through a file,
// as the original program's INI calls did.
QString readIniString(const QString &path, const QString &section, const QString &key, const QString &def = {});
void writeIniString(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace storeroom
