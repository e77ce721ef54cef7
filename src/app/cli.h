#pragma once

#include <QMap>
#include <QStringList>
#include <QTextStream>

#include "core/Contesto.h"
#include "core/Dialoghi.h"

// The command-line tool: Italian words, errors on standard error, exit 0 on success, 1 on a
// failure, 2 on a usage error.
namespace cli {
inline constexpr int Successo = 0;
inline constexpr int Fallimento = 1;
inline constexpr int Uso = 2;

struct Ambiente {
    Contesto& c;
    QTextStream& out;
    QTextStream& err;
};

// Messages go to standard error; the tool never asks a question, so any question reads as "No".
class DialoghiConsole : public Dialoghi {
  public:
    explicit DialoghiConsole(QTextStream& err) : err_(err) {}
    Risposta Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                       const QString& titolo) override;
    QString ChiediTesto(const QString&, const QString&, const QString&) override { return {}; }
    QString ScegliCartella(const QString&, const QString&) override { return {}; }
    QString ScegliFile(const QString&, const QString&, const QString&) override { return {}; }

  private:
    QTextStream& err_;
};

// Options of the form --name value or --flag, after the positional arguments.
struct Argomenti {
    QStringList posizionali;
    QMap<QString, QString> opzioni;  // flags map to an empty text
    QString errore;                  // a usage error found while reading them
};
// `conValore` names the options that take a value; `senzaValore` the flags.
Argomenti LeggiArgomenti(const QStringList& args, const QStringList& conValore,
                         const QStringList& senzaValore);

// Opens the archive named on the command line as the program would, for a command that works on
// an existing archive: the structure brought up to date, a newer archive refused.
// Gives Successo or the exit code after printing the reason.
int ApriArchivio(Ambiente& a, const QString& percorso);

int ComandoCrea(Ambiente& a, const QStringList& args);
int ComandoVariabile(Ambiente& a, const QStringList& args);
}  // namespace cli
