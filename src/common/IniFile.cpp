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
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    fromText(QString::fromUtf8(file.readAll()));
    return true;
}

void IniFile::fromText(const QString &text)
{
    sections_.clear();
    Section *current = nullptr;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            current = findSection(name);
            if (!current) {
                sections_.append(Section{name, {}});
                current = &sections_.last();
            }
            continue;
        }
        if (!current) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (Entry &e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = value; replaced = true; break; }
        if (!replaced) current->entries.append(Entry{key, value});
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
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw StoreroomError(QStringLiteral("无法写入文件 %1：%2").arg(target, file.errorString()));
    if (privateFile) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(toText().toUtf8());
    if (!file.commit())
        throw StoreroomError(QStringLiteral("无法写入文件 %1：%2").arg(target, file.errorString()));
    if (privateFile) QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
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
    if (!s) return false;
    for (const Entry &e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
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
    if (!s) return def;
    for (const Entry &e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
    return def;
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
    if (v == QLatin1String("true") || v == QLatin1String("yes")) return true;
    if (v == QLatin1String("false") || v == QLatin1String("no")) return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        sections_.append(Section{section, {}});
        s = &sections_.last();
    }
    for (Entry &e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = value; return; }
    s->entries.append(Entry{key, value});
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section))
        s->entries.erase(std::remove_if(s->entries.begin(), s->entries.end(),
                                        [&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; }),
                         s->entries.end());
}

void IniFile::removeSection(const QString &section)
{
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const Section &s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; }),
                    sections_.end());
}

QString readIniString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    return IniFile(path).value(section, key, def);
}

void writeIniString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(path);
    ini.setValue(section, key, value);
    ini.save();
}

} // namespace storeroom
