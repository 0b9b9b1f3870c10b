// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"
#include "outcome.h"

#include <QString>

#include <array>

namespace pruvel
{

// Where the exercise of an opened package lives while the program runs: a private folder of
// the run, under `root`, removed when the workspace goes and, when the program was killed,
// by the next workspace made on the same root. The window asks it which exercise file a
// chosen path stands for and how to save to a path; it never needs to know whether an
// exercise came from a package or from loose files.
class PackageWorkspace
{
  public:
    // An empty root means the user's cache folder.
    explicit PackageWorkspace(const QString &root = {});
    ~PackageWorkspace();
    PackageWorkspace(const PackageWorkspace &) = delete;
    PackageWorkspace &operator=(const PackageWorkspace &) = delete;

    static QString defaultRoot();

    // What a save gave.
    struct Saved {
        QString exercise;     // the exercise file written, to edit from now on
        bool trashed = false; // saving moved the earlier exercise file to the trash
    };

    // The exercise file to read for a path confirmed in the red arrow's dialog: a loose
    // exercise is itself; a package is unpacked afresh into a folder of its own, which then
    // replaces the one before. When `chosen` is false (the dialog was cancelled and the
    // current package named again), the copy being edited is kept. A package that cannot be
    // opened changes nothing.
    Result<QString> open(const QString &path, bool chosen = true);

    // Saves the exercise's lines to `path`. A loose exercise is written exactly as
    // writeExercise() writes it. A package gets the lines and every recording present of
    // `current` (the exercise open now): saved over the package being edited, that copy is
    // written; else a new copy is made, named after the package. The earlier file goes to the
    // trash as `earlier` says (see writeExercise). The exercise returned is the one to edit
    // from now on.
    Result<Saved> save(const QString &path, const ExerciseLines &lines, const QString &current,
                       EarlierVersion earlier = EarlierVersion::MoveToTrash);

    // The lines that saving to `path` would replace: the package's exercise for a package.
    static ExerciseRead readTarget(const QString &path);

    // The open package, or empty when the current exercise is a loose file.
    QString package() const { return m_package; }
    // The exercise that `path` stands for: the copy being edited when it names the open
    // package, else the path itself.
    QString exerciseFor(const QString &path) const;
    // True when a recording of the open package was kept, replaced or deleted since it was
    // opened or saved.
    bool hasUnsavedRecordings() const;

    // This run's private folder; empty until a package is first opened or saved.
    QString runFolder() const { return m_runFolder; }

    // Removes the folders of earlier runs under `root` that no running program holds.
    static void removeAbandoned(const QString &root);

  private:
    // A new, empty folder for one package's files, inside this run's folder.
    Result<QString> newPackageFolder();
    void becomeCurrent(const QString &package, const QString &folder, const QString &exercise);
    void forgetPackage();

    struct FileStamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modified = 0;
        quint64 inode = 0;
        bool operator==(const FileStamp &o) const
        {
            return exists == o.exists && size == o.size && modified == o.modified &&
                   inode == o.inode;
        }
    };
    using Stamps = std::array<FileStamp, kSentences>;
    Stamps recordingStamps() const;

    QString m_root;
    QString m_runFolder;
    int m_lock = -1;
    QString m_package;  // the package path, as the teacher knows it
    QString m_folder;   // its private folder
    QString m_exercise; // the exercise file in it
    Stamps m_savedStamps{};
};

} // namespace pruvel
