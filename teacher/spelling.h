// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "words.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <memory>

namespace pruvel
{

// Spelling against a Hunspell dictionary, for the teacher's texts. The dictionary is read at
// the first check, not before (it takes a tenth of a second and some megabytes), and once.
// A dictionary that is missing or unusable marks nothing: the program works as without one.
// Not thread-safe: use one checker from one thread.
class SpellChecker
{
  public:
    // The system's Catalan dictionary (see catalanDictionary()).
    SpellChecker();
    // The dictionary at dictionaryBase + ".aff" and ".dic"; an empty base is no dictionary.
    explicit SpellChecker(const QString &dictionaryBase);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // Reads the dictionary if not tried yet; false when there is none to use.
    bool isAvailable();

    // Whether the dictionary knows the word; true when there is no dictionary, so that
    // nothing is marked. The curly apostrophe ’ counts as the straight one.
    bool knows(QStringView word);

    // The words of the text that the dictionary does not know, as ranges of the text, in
    // order (words as tokenize() finds them: "l'àvia", "dóna-m'ho", "col·legi" are one word
    // each). Words with a digit are not checked.
    QVector<TextRange> unknownWords(QStringView text);

    // The base path (without ".aff"/".dic") of the Catalan dictionary: in the folder named by
    // PRUVEL_HUNSPELL_DIR when that is set, else in /usr/share/hunspell; "ca", then "ca_ES".
    // Empty when there is none.
    static QString catalanDictionary();

  private:
    class Dictionary;
    std::unique_ptr<Dictionary> m_dictionary;
    QString m_base;
    bool m_tried = false;
};

} // namespace pruvel
