// SPDX-License-Identifier: GPL-3.0-or-later
#include "spelling.h"

#include "programmodule.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <hunspell.h>

#include <algorithm>

namespace pruvel
{

namespace
{

// Hunspell's C functions, loaded when the first dictionary is opened: teacher mode alone
// checks spelling, and most runs never enter it. Linked, the library would be loaded at every
// start, before the first paint.
struct HunspellLibrary {
    decltype(&::Hunspell_create) create = nullptr;
    decltype(&::Hunspell_destroy) destroy = nullptr;
    decltype(&::Hunspell_spell) spell = nullptr;
    decltype(&::Hunspell_get_dic_encoding) dictionaryEncoding = nullptr;
};

HunspellLibrary *loadHunspell()
{
    // The library of the package this program was built against.
    SystemLibrary lib("Hunspell", "libhunspell-1.7-0", {"libhunspell-1.7.so.0"});
    static HunspellLibrary library;
    lib.resolve(library.create, "Hunspell_create");
    lib.resolve(library.destroy, "Hunspell_destroy");
    lib.resolve(library.spell, "Hunspell_spell");
    lib.resolve(library.dictionaryEncoding, "Hunspell_get_dic_encoding");
    // Kept loaded for the rest of the run: dictionaries may be opened again.
    return lib.complete() ? &library : nullptr;
}

// Null when the library cannot be loaded: nothing is marked then, as with no dictionary.
const HunspellLibrary *hunspellLibrary()
{
    static const HunspellLibrary *const library = loadHunspell();
    return library;
}

// Hunspell gives up on longer words (its limit is in bytes); such a word is not Catalan.
constexpr int kLongestWord = 100;

// Hunspell names a few code pages its own way.
QByteArray converterName(const std::string &hunspellEncoding)
{
    QByteArray name = QByteArray::fromStdString(hunspellEncoding).trimmed();
    if (name.startsWith("microsoft-cp"))
        name = "windows-" + name.mid(int(qstrlen("microsoft-cp")));
    return name.isEmpty() ? QByteArray("ISO-8859-1") : name;
}

// The word count on the first line of a .dic file; 0 when it is not one.
int dictionaryWordCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray first = file.readLine(64).trimmed();
    if (first.startsWith("\xEF\xBB\xBF"))
        first = first.mid(3);
    bool ok = false;
    const int count = first.toInt(&ok);
    return ok ? count : 0;
}

} // namespace

class SpellChecker::Dictionary
{
  public:
    Dictionary(const HunspellLibrary &library, Hunhandle *handle)
        : m_library(library), m_hunspell(handle)
    {
    }
    ~Dictionary() { m_library.destroy(m_hunspell); }
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

    // Opens the dictionary, or nothing when its files, its encoding or Hunspell itself are
    // unusable.
    static std::unique_ptr<Dictionary> open(const QString &base)
    {
        if (base.isEmpty())
            return nullptr;
        const QString aff = base + QStringLiteral(".aff");
        const QString dic = base + QStringLiteral(".dic");
        // Hunspell does not report missing files; it would then know no word at all and
        // mark every one.
        if (!QFileInfo(aff).isReadable() || !QFileInfo(aff).isFile() ||
            dictionaryWordCount(dic) <= 0)
            return nullptr;
        const HunspellLibrary *library = hunspellLibrary();
        if (!library)
            return nullptr;
        Hunhandle *handle =
            library->create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        if (!handle)
            return nullptr;
        auto d = std::make_unique<Dictionary>(*library, handle);
        // The words must reach Hunspell in the code page of the dictionary's SET line.
        const char *set = library->dictionaryEncoding(handle);
        const QByteArray encoding = converterName(set ? std::string(set) : std::string());
        d->m_encoder = QStringEncoder(encoding.constData());
        if (!d->m_encoder.isValid())
            return nullptr;
        return d;
    }

    bool knows(QStringView word)
    {
        if (word.size() > kLongestWord)
            return false;
        // The dictionary writes the apostrophe straight.
        QString normal = word.toString();
        normal.replace(QChar(0x2019), QLatin1Char('\'')).replace(QChar(0x02BC), QLatin1Char('\''));
        m_encoder.resetState();
        const QByteArray bytes = m_encoder.encode(normal);
        // A character the dictionary's code page lacks cannot be in any of its words, nor can
        // a NUL, which would end the word early for Hunspell.
        if (m_encoder.hasError() || bytes.contains('\0'))
            return false;
        return m_library.spell(m_hunspell, bytes.constData()) != 0;
    }

  private:
    const HunspellLibrary &m_library;
    Hunhandle *m_hunspell;
    QStringEncoder m_encoder;
};

SpellChecker::SpellChecker() : m_base(catalanDictionary()) {}

SpellChecker::SpellChecker(const QString &dictionaryBase) : m_base(dictionaryBase) {}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isAvailable()
{
    if (!m_tried) {
        m_tried = true;
        m_dictionary = Dictionary::open(m_base);
    }
    return m_dictionary != nullptr;
}

bool SpellChecker::knows(QStringView word)
{
    return !isAvailable() || m_dictionary->knows(word);
}

QVector<TextRange> SpellChecker::unknownWords(QStringView text)
{
    QVector<TextRange> unknown;
    if (!isAvailable())
        return unknown;
    for (const Token &t : words(text)) {
        const QStringView word = t.in(text);
        if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        if (!m_dictionary->knows(word))
            unknown.append(t.range());
    }
    return unknown;
}

QString SpellChecker::catalanDictionary()
{
    const QByteArray dir = qgetenv("PRUVEL_HUNSPELL_DIR");
    const QString folder = qEnvironmentVariableIsSet("PRUVEL_HUNSPELL_DIR")
                               ? QFile::decodeName(dir)
                               : QStringLiteral("/usr/share/hunspell");
    if (folder.isEmpty())
        return {};
    for (const char *name : {"ca", "ca_ES"}) {
        const QString base = folder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(base + QStringLiteral(".aff")) &&
            QFileInfo::exists(base + QStringLiteral(".dic")))
            return base;
    }
    return {};
}

} // namespace pruvel
