/*
 * Implements an in-memory INI document: fromText parses text into an ordered list of sections,
 * each an ordered list of entries, and toText writes them back in that order. Each list has a hash
 * index from case-folded name to position, so lookups ignore letter case. That index must be
 * rebuilt whenever items are removed, because the later positions shift. load reads a file as
 * UTF-8, the accessors and setters work only in memory, and nothing reaches disk until save writes
 * the whole document through QSaveFile.
 */
#include "IniFile.h"

#include "Errors.h"

#include <QFile>
#include <QSaveFile>

namespace storeroom {

bool IniFile::load(const QString &path)
{
    path_ = path;
    sections_.clear();
    QFile file(path);
    // A missing file leaves an empty document and still counts as success; only an existing file
    // that can't be opened returns false.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    fromText(QString::fromUtf8(file.readAll()));
    return true;
}

namespace {
// Case folding makes "Key", "KEY" and "key" share one index entry.
QString foldKey(const QString &name) { return name.toCaseFolded(); }
} // namespace

IniFile::Entry *IniFile::Section::find(const QString &key)
{
    const auto it = index.constFind(foldKey(key));
    // The pointer refers into entries and stays valid only until entries is appended to or erased
    // from.
    return it == index.cend() ? nullptr : &entries[*it];
}

const IniFile::Entry *IniFile::Section::find(const QString &key) const
{
    return const_cast<Section *>(this)->find(key);
}

void IniFile::Section::set(const QString &key, const QString &value)
{
    // An existing key keeps its first spelling and its place, and only its value changes; a new
    // key is appended with the spelling given.
    if (Entry *e = find(key)) { e->value = value; return; }
    index.insert(foldKey(key), entries.size());
    entries.append(Entry{key, value});
}

void IniFile::Section::reindex()
{
    // Needed after erasing entries, since the stored positions of the later entries would
    // otherwise point at the wrong entry or past the end.
    index.clear();
    for (qsizetype i = 0; i < entries.size(); ++i) index.insert(foldKey(entries[i].key), i);
}

void IniFile::fromText(const QString &text)
{
    sections_.clear();
    sectionIndex_.clear();
    Section *current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        // A byte-order mark is stripped at the start of any line, not only the first.
        if (line.startsWith(QChar(0xFEFF))) line = line.mid(1);
        const QStringView trimmed = line.trimmed();
        // Blank lines and ";" comments are dropped, so toText never writes them back.
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            // A repeated section header reopens the existing section, so its keys merge into it.
            current = &ensureSection(trimmed.mid(1, trimmed.size() - 2).trimmed().toString());
            continue;
        }
        // Lines before the first section header are ignored.
        if (!current) continue;
        // The line is split at the first "=", so "a = b=c" gives key "a" and value "b=c"; a key
        // that appears twice keeps the later value.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        current->set(line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString());
    }
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &s : sections_) {
        out += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries) out += e.key + u'=' + e.value + u'\n';
        out += u'\n';
    }
    return out;
}

void IniFile::save(const QString &path, bool privateFile) const
{
    const QString target = path.isEmpty() ? path_ : path;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw StoreroomError(QStringLiteral("无法写入文件 %1：%2").arg(target, file.errorString()));
    // Owner-only permissions are set on the temporary file, and again on the target after commit.
    if (privateFile) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(toText().toUtf8());
    if (!file.commit())
        throw StoreroomError(QStringLiteral("无法写入文件 %1：%2").arg(target, file.errorString()));
    if (privateFile) QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    const auto it = sectionIndex_.constFind(foldKey(name));
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // Shares the non-const lookup; nothing is modified through it.
    return const_cast<IniFile *>(this)->findSection(name);
}

IniFile::Section &IniFile::ensureSection(const QString &name)
{
    if (Section *s = findSection(name)) return *s;
    sectionIndex_.insert(foldKey(name), sections_.size());
    sections_.append(Section{name, {}, {}});
    // The returned reference becomes invalid once another section is appended.
    return sections_.last();
}

void IniFile::reindexSections()
{
    sectionIndex_.clear();
    for (qsizetype i = 0; i < sections_.size(); ++i) sectionIndex_.insert(foldKey(sections_[i].name), i);
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : sections_) names << s.name;
    return names;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && s->find(key);
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries) names << e.key;
    return names;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const Entry *e = s ? s->find(key) : nullptr;
    return e ? e->value : def;
}

int IniFile::intValue(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = value(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool def) const
{
    const QString v = value(section, key).trimmed().toLower();
    if (v.isEmpty()) return def;
    // The toLower above lets "TRUE" or "Yes" work; other text is tried as an integer, so "2" gives
    // true and "abc" gives def.
    if (v == QLatin1String("true") || v == QLatin1String("yes")) return true;
    if (v == QLatin1String("false") || v == QLatin1String("no")) return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    ensureSection(section).set(key, value);
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s || !s->find(key)) return;
    // Removes every entry whose folded key matches, then reindexes because the positions have
    // shifted.
    s->entries.erase(std::remove_if(s->entries.begin(), s->entries.end(),
                                    [&, folded = foldKey(key)](const Entry &e) { return foldKey(e.key) == folded; }),
                     s->entries.end());
    s->reindex();
}

void IniFile::removeSection(const QString &section)
{
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&, folded = foldKey(section)](const Section &s) { return foldKey(s.name) == folded; }),
                    sections_.end());
    // The section positions have shifted, so the whole section index is rebuilt.
    reindexSections();
}

QString readIniString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    // Each call reads and parses the whole file.
    return IniFile(path).value(section, key, def);
}

void writeIniString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(path);
    ini.setValue(section, key, value);
    // Loads the file, changes one value and rewrites the whole file, which keeps the other keys
    // but drops comments and blank lines.
    ini.save();
}

} // namespace storeroom
