// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <initializer_list>

namespace pruvel
{

// Looks up `symbol` in one of the program's own modules (the pieces loaded when first needed
// rather than at every start): beside the program, then in the helpers' folder where the
// package installs them, then at `buildPath` (tests and benchmarks run from the build tree).
// The module stays loaded for the rest of the run. Null when it cannot be found or loaded.
void *programModuleSymbol(const QString &fileName, const QString &buildPath, const char *symbol);

// A system library opened when first needed instead of linked, so that the dynamic loader
// does not load it, and all it needs, before the first paint. Each user keeps a table of the
// functions it calls and fills it once:
//     SystemLibrary lib("libzip", "libzip4", {"libzip.so.4", "libzip.so"});
//     lib.resolve(table.zip_open, "zip_open");
//     return lib.complete() ? &table : nullptr;
// The library stays loaded for the rest of the run: the table points into it.
class SystemLibrary
{
  public:
    // Opens the first of `fileNames` that loads. `name` and `package` name the library and
    // the Debian package that holds it in the message when it is missing.
    SystemLibrary(const char *name, const char *package,
                  std::initializer_list<const char *> fileNames);

    // Points `function` at the library's function `symbol`; null when it is not there.
    template <typename Function> void resolve(Function *&function, const char *symbol)
    {
        function = reinterpret_cast<Function *>(lookUp(symbol));
        m_complete = m_complete && function != nullptr;
    }

    // Whether the library was opened and had every function asked for; when not, the reason
    // goes to the program's log and is what fileErrorReason(ELIBACC) says from then on.
    bool complete() const;

    QString missingReason() const { return missingLibraryReason(m_name, m_package); }

    // Why something cannot be done without the library, in Catalan, naming its package.
    static QString missingLibraryReason(const char *name, const char *package);

    // The reason of the last library found missing; empty while none is.
    static QString lastMissingReason();

  private:
    void *lookUp(const char *symbol) const;

    const char *m_name;
    const char *m_package;
    void *m_handle = nullptr;
    bool m_complete = true;
};

} // namespace pruvel
