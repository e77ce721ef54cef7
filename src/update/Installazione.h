#pragma once

#include <QList>
#include <QString>
#include <functional>

// Puts the verified files of a release into the program's folder so that at every moment the
// folder holds a working program: first every new file is written whole beside the file it
// replaces ("<name>.tarvenna-nuovo"); only when all of them are there is each renamed over its
// target, the old one kept under "<name>.tarvenna-precedente" (a second name of the same file, so
// the target is never missing) until the last rename has succeeded. A failure while writing
// removes what was written; a failure among the renames puts back the files already replaced.
// Either way the folder is as it was before.

inline const QString SuffissoNuovo = QStringLiteral(".tarvenna-nuovo");
inline const QString SuffissoPrecedente = QStringLiteral(".tarvenna-precedente");

struct FileDaInstallare {
    QString percorso;  // inside the program's folder, '/' between folders
    QString sorgente;  // the verified file
    bool eseguibile = false;
};

// True when a file can be created in the folder (and is removed again at once).
bool CartellaScrivibile(const QString& cartella);

// Renames `da` over `a`; the installation's renames go through it, so that a test can make one
// of them fail.
using Rinomina = std::function<bool(const QString& da, const QString& a)>;

// Empty when the way of every path (inside the program's folder, '/' between folders) passes no
// link; otherwise the refusal, in Italian. A folder of the program's that is a link to another
// place (lib -> ../altrove) would have the files written outside the program's folder. The
// program's folder itself may be a link: the folder it leads to is the program's.
QString ControllaCollegamenti(const QString& cartellaProgramma, const QStringList& percorsi);

// Installs the files into `cartellaProgramma`. Empty when every file is in place, otherwise the
// reason (in Italian) and the folder is as it was.
QString InstallaFile(const QString& cartellaProgramma, const QList<FileDaInstallare>& file,
                     const Rinomina& rinomina = {});
