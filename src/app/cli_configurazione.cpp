/*
 * Prints and changes an archive's configuration, sets or removes its password, and checks that
 * password for the commands that work on a protected archive. Both commands refuse malformed
 * arguments first, open the archive next and write last. Text typed at a terminal or piped in goes
 * through one reader, which hides the typing and leaves the caller to discard what it returned.
 * The field names, their kinds and the help text come from the configuration's field table, so
 * parsing, checks and help follow the same list.
 */
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/cli.h"
#include "config/Configurazione.h"
#include "config/Password.h"

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace cli {

namespace {
// The command line sets the fields that the configuration's field table marks so (the company
// header, the backup settings and the printers); the logo, the password and the hidden bank data
// are left to the window and to `password`. A number field is an option, 0 or 1.
bool CampoSiNo(const QString& nome) {
    // Only the type of the value matters here, so a default row is enough and no archive has to be
    // read.
    return ValoreCampoConfigurazione(RigaConfigurazione(), nome).typeId() == QMetaType::Int;
}

// The words as lines of the help's details, no wider than the others' (95 characters).
QString Righe(const QStringList& parole) {
    const QString rientro = QStringLiteral("      ");
    constexpr qsizetype Larghezza = 95;
    QStringList righe;
    QString riga = rientro;
    for (const QString& parola : parole) {
        // The 1 is the joining space: at 90 characters a 4-letter word still fits (95), a 5-letter
        // one starts a new line (96). A line holding only the indent is never closed, so a word
        // too long for the width gets its own line instead of leaving a blank one before it.
        if (riga.size() > rientro.size() && riga.size() + 1 + parola.size() > Larghezza) {
            righe << riga;
            riga = rientro;
        }
        riga += (riga.size() > rientro.size() ? QStringLiteral(" ") : QString()) + parola;
    }
    righe << riga;
    return righe.join(QLatin1Char('\n'));
}

bool Terminale() {
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO) != 0;
#elif defined(Q_OS_WIN)
    DWORD modo = 0;
    // The call fails when input is redirected from a file or a pipe, which is what tells those
    // from a real console.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &modo) != 0;
#else
    return false;
#endif
}

#ifdef Q_OS_WIN
// One line typed at the console, without echo: read as UTF-16, so that any letter arrives whole.
bool LeggiDallaConsole(QString& letta) {
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD prima = 0;
    if (GetConsoleMode(console, &prima) == 0) {
        return false;
    }
    // Line and processed input keep Backspace and Ctrl+C handled by the console; only the echo is
    // taken away. The mode found is put back after the loop, because it belongs to the console and
    // would outlast this program.
    SetConsoleMode(console, (prima | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::wstring riga;
    bool ok = false;
    wchar_t ch = 0;
    DWORD letti = 0;
    while (ReadConsoleW(console, &ch, 1, &letti, nullptr) != 0 && letti == 1) {
        if (ch == L'\n') {
            ok = true;
            break;
        }
        if (ch != L'\r') {
            riga.push_back(ch);
        }
    }
    SetConsoleMode(console, prima);
    letta = QString::fromStdWString(riga);
    std::fill(riga.begin(), riga.end(), L'\0');
    // Enter alone is a valid, empty answer; input that ends without a newline counts only if
    // something was typed.
    return ok || !letta.isEmpty();
}
#endif

}  // namespace

// Returns false only when nothing could be read, so an empty line is a success and callers must
// test for it themselves. The prompt goes to the error stream and only at a terminal, which keeps
// standard output clean for scripts. The caller owns the text in letta and hands it to
// CancellaPassword after use.
bool LeggiRigaSenzaEco(QTextStream& err, const QString& richiesta, QString& letta) {
    std::string riga;
    bool ok = false;
    if (Terminale()) {
        err << richiesta << Qt::flush;
#ifdef Q_OS_UNIX
        termios prima{};
        const bool nascondi = tcgetattr(STDIN_FILENO, &prima) == 0;
        if (nascondi) {
            termios senzaEco = prima;
            senzaEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also drops what was typed before the echo went off, so stray earlier keys
            // don't become part of the answer.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &senzaEco);
        }
        // A last line without a newline is still accepted; getline fails only if it extracts
        // nothing.
        ok = static_cast<bool>(std::getline(std::cin, riga));
        if (nascondi) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &prima);
        }
#elif defined(Q_OS_WIN)
        ok = LeggiDallaConsole(letta);
        // The Enter typed was not echoed, so the cursor is moved to the next line here.
        err << Qt::endl;
        return ok;
#endif
        err << Qt::endl;
    } else {
        ok = static_cast<bool>(std::getline(std::cin, riga));
    }
    // Piped text with Windows line ends leaves a carriage return: "abc\r" becomes "abc", which
    // would otherwise not match.
    if (!riga.empty() && riga.back() == '\r') {
        riga.pop_back();
    }
    letta = QString::fromStdString(riga);
    std::fill(riga.begin(), riga.end(), '\0');
    return ok;
}

// Returns Successo when the archive has no password or the right one was given, Fallimento
// otherwise, with the message already written. The archive is the one described by a.c, so its
// path must be set before the call.
int ControllaPassword(Ambiente& a) {
    QString memorizzata;
    bool riga = false;
    const ErroreDB e = LeggiPasswordMemorizzata(a.c, memorizzata, &riga);
    // An archive without the table has no password yet; the structure check adds the table.
    if (e.codice == CodiciErrore::TabellaNonTrovata) {
        return Successo;
    }
    if (!e.ok()) {
        a.err << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    // No row and an empty stored value both mean an unprotected archive, so nothing is asked.
    if (!riga || memorizzata.isEmpty()) {
        a.c.PasswordVerificata = true;
        return Successo;
    }
    QString digitata;
    const QByteArray ambiente = qgetenv("TARVENNA_PASSWORD");
    // The test is for null, not for empty: a variable that is set but empty is taken as the answer
    // and no prompt follows.
    if (!ambiente.isNull()) {
        digitata = QString::fromUtf8(ambiente);
    } else if (!LeggiRigaSenzaEco(a.err, QStringLiteral("Password: "), digitata)) {
        a.err << QStringLiteral("L'archivio è protetto da password: nessuna password indicata")
              << Qt::endl;
        return Fallimento;
    }
    const bool giusta = PasswordCorrisponde(digitata, memorizzata);
    // The result is kept first so that the typed text is discarded on both outcomes.
    CancellaPassword(digitata);
    if (!giusta) {
        a.err << QStringLiteral("PASSWORD ERRATA") << Qt::endl;
        return Fallimento;
    }
    a.c.PasswordVerificata = true;
    return Successo;
}

QString UsoConfigurazione() {
    // The text fields first, then the yes/no ones, each group in the table's order.
    QStringList testi;
    QStringList siNo;
    for (const QString& nome : CampiConfigurazione(DallaRigaDiComando)) {
        (CampoSiNo(nome) ? siNo : testi) << QStringLiteral("--") + nome;
    }
    QStringList parole = testi;
    if (!testi.isEmpty()) {
        // The note is glued to the last name, so Righe treats the two as one word and cannot split
        // them. The emptiness test is needed because back() on an empty list is invalid.
        parole.back() += siNo.isEmpty() ? QStringLiteral(" (testi)") : QStringLiteral(" (testi),");
    }
    parole += siNo;
    if (!siNo.isEmpty()) {
        parole.back() += QStringLiteral(" (0 o 1)");
    }
    return QStringLiteral(
               "configurazione ARCHIVIO [--CAMPO VALORE ...]\n"
               "      stampa la configurazione dell'archivio (mai la password); le "
               "opzioni ne cambiano i campi:\n") +
           Righe(parole);
}

// With no options this only prints. All the values are checked before the archive is opened, so
// one bad value means that none is saved.
int ComandoConfigurazione(Ambiente& a, const QStringList& args) {
    const QStringList nomi = CampiConfigurazione(DallaRigaDiComando);
    const Argomenti arg = LeggiArgomenti(args, nomi, {});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 1) {
        return ErroreUso(a, arg.errore, UsoConfigurazione());
    }
    RigaConfigurazione nuova;
    for (const QString& nome : nomi) {
        if (!arg.opzioni.contains(nome)) {
            continue;
        }
        const QString valore = arg.opzioni.value(nome);
        const bool siNo = CampoSiNo(nome);
        // The comparison is exact: "01" or "si" is refused.
        if (siNo && valore != QLatin1String("0") && valore != QLatin1String("1")) {
            a.err << QStringLiteral("%1 vale 0 oppure 1").arg(nome) << Qt::endl;
            return Uso;
        }
        const int dimensione = DimensioneCampoConfigurazione(nome);
        // A size of zero or less means no limit is applied; with a size of 10, ten characters pass
        // and eleven are refused.
        if (!siNo && dimensione > 0 && valore.size() > dimensione) {
            a.err << QStringLiteral("%1: al massimo %2 caratteri").arg(nome).arg(dimensione)
                  << Qt::endl;
            return Uso;
        }
        ImpostaCampoConfigurazione(nuova, nome, valore);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    if (!arg.opzioni.isEmpty()) {
        // nuova still holds defaults in the fields not named, so the list of given options must go
        // with it to tell which ones to write.
        const ErroreDB e =
            SalvaCampiConfigurazione(a.c, a.c.PercorsoArchivio, nuova, arg.opzioni.keys());
        if (!e.ok()) {
            a.err << QStringLiteral("Configurazione non salvata: ") << MessaggioErrore(e)
                  << Qt::endl;
            return Fallimento;
        }
    }
    RigaConfigurazione riga;
    bool trovata = false;
    // The row is read again after saving, so the printout shows what the archive holds and not
    // what was typed.
    const ErroreDB e = LeggiConfigurazione(a.c, a.c.PercorsoArchivio, riga, &trovata);
    if (!e.ok()) {
        a.err << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    // Not a failure: the loop below still prints the fields of riga.
    if (!trovata) {
        a.out << QStringLiteral("(nessuna configurazione: valori predefiniti)") << Qt::endl;
    }
    const QStringList segreti = CampiConfigurazione(Segreto);
    for (const QString& nome : CampiConfigurazione(NellaStampa)) {
        const QVariant valore = ValoreCampoConfigurazione(riga, nome);
        QString testo;
        // For a secret field only its presence is told, never its value.
        if (segreti.contains(nome)) {
            testo = valore.toString().isEmpty() ? QStringLiteral("(nessuna)")
                                                : QStringLiteral("(impostata)");
        } else if (valore.typeId() == QMetaType::QByteArray) {
            // Binary content can't go on a text line, so its length stands in for it: 2048 bytes
            // print as "2048 byte".
            testo = QStringLiteral("%1 byte").arg(valore.toByteArray().size());
        } else {
            testo = valore.toString();
        }
        a.out << nome << '\t' << testo << '\n';
    }
    a.out.flush();
    return Successo;
}

// Both setting and removing end in the same ImpostaPassword call; removal is the case where nuova
// stays empty.
int ComandoPassword(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {QStringLiteral("rimuovi")});
    if (!arg.errore.isEmpty() || arg.posizionali.size() != 1) {
        return ErroreUso(a, arg.errore, UsoPassword);
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    QString nuova;
    if (!arg.opzioni.contains(QStringLiteral("rimuovi"))) {
        // An empty answer is refused because an empty nuova means removal, which must be asked for
        // with --rimuovi.
        if (!LeggiRigaSenzaEco(a.err, QStringLiteral("Nuova password: "), nuova) ||
            nuova.isEmpty()) {
            a.err << QStringLiteral("Nessuna password indicata (--rimuovi per toglierla)")
                  << Qt::endl;
            return Uso;
        }
        // Hidden typing can't be checked by eye, so it is asked twice; piped input supplies the
        // password once. The result of the second read is not needed, since a failed one leaves
        // ripetuta empty and nuova is not empty here.
        if (Terminale()) {
            QString ripetuta;
            LeggiRigaSenzaEco(a.err, QStringLiteral("Ripeti la nuova password: "), ripetuta);
            const bool uguali = ripetuta == nuova;
            CancellaPassword(ripetuta);
            if (!uguali) {
                CancellaPassword(nuova);
                a.err << QStringLiteral("Le due password non coincidono") << Qt::endl;
                return Fallimento;
            }
        }
    }
    const ErroreDB e = ImpostaPassword(a.c, nuova);
    // Done before looking at the outcome, so that a failed save discards the text too.
    CancellaPassword(nuova);
    if (!e.ok()) {
        a.err << QStringLiteral("Password non salvata: ") << MessaggioErrore(e) << Qt::endl;
        return Fallimento;
    }
    a.out << (arg.opzioni.contains(QStringLiteral("rimuovi")) ? "PASSWORD RIMOSSA"
                                                              : "PASSWORD IMPOSTATA CORRETTAMENTE")
          << Qt::endl;
    return Successo;
}

}  // namespace cli
