#pragma once

#include <QMap>
#include <QStringList>
#include <QTextStream>

#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "schedule/Selezione.h"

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

// One line of standard input; on a terminal the prompt goes to `err` and the typing is not
// echoed. False at the end of the input.
bool LeggiRigaSenzaEco(QTextStream& err, const QString& richiesta, QString& letta);

// Messages go to standard error; the tool never asks a question, so any question reads as "No".
// A password is the exception: it is read as the archive's own password is (LeggiRigaSenzaEco).
class DialoghiConsole : public Dialoghi {
  public:
    explicit DialoghiConsole(QTextStream& err) : err_(err) {}
    Risposta Messaggio(const QString& testo, Icona icona, Pulsanti pulsanti,
                       const QString& titolo) override;
    QString ChiediTesto(const QString&, const QString&, const QString&) override { return {}; }
    QString ChiediPassword(const QString& richiesta, const QString& titolo) override;
    QString ScegliCartella(const QString&, const QString&) override { return {}; }
    QString ScegliFile(const QString&, const QString&, const QString&) override { return {}; }

  private:
    QTextStream& err_;
};

// A stored text as one field of a printed row: tabs, line ends and every other control character
// (a NUL that another tool wrote) print as blanks, so a row never splits or hides a character.
QString TestoStampabile(const QString& testo);

// Options of the form --name value or --flag, read wherever they stand among the positional
// arguments.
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

// The password of a server archive, when its server asks one (AccediAlServer): read from the
// terminal without echo or from standard input. Successo, or Fallimento after saying why.
int Accedi(Ambiente& a, const QString& percorso);

// Prints the reason, when there is one, and the synopsis of `uso` (its first line); gives Uso.
int ErroreUso(Ambiente& a, const QString& motivo, const QString& uso);

inline constexpr const char* UsoCrea =
    "crea ARCHIVIO\n      crea l'archivio se manca, aggiorna la struttura di uno più vecchio";
inline constexpr const char* UsoVariabile =
    "variabile ARCHIVIO NOME [VALORE]\n      legge o scrive una variabile del programma";
// Its options are the fields that the configuration's field table lets the command line set.
QString UsoConfigurazione();
inline constexpr const char* UsoPassword =
    "password ARCHIVIO [--rimuovi]\n"
    "      imposta la password dell'archivio, letta dal terminale senza eco o dallo standard "
    "input;\n"
    "      --rimuovi la toglie";

int ComandoCrea(Ambiente& a, const QStringList& args);
int ComandoConfigurazione(Ambiente& a, const QStringList& args);
int ComandoPassword(Ambiente& a, const QStringList& args);

// The password gate of the archive at PercorsoArchivio: Successo when it has no password or the
// right one was given (the variable TARVENNA_PASSWORD, else one line of standard input, read
// without echo on a terminal); otherwise Fallimento after saying why.
int ControllaPassword(Ambiente& a);
int ComandoVariabile(Ambiente& a, const QStringList& args);

// The schedule: the selection, rows and totals as the main window shows them, and the entry
// row's operations. The usage texts serve the help and the usage errors alike.
inline constexpr const char* UsoElenca =
    "elenca ARCHIVIO [filtri] [--ordina data|inserimento]\n"
    "      elenca i movimenti selezionati come la finestra principale: chiave, data, "
    "descrizione,\n"
    "      cliente/fornitore, riferimento, modalità, pagamento, incasso, stato separati da "
    "tabulazioni,\n"
    "      poi numero dei movimenti, incassi, pagamenti e saldo (predefinito: i più recenti "
    "inseriti)\n"
    "      filtri: [--dal GG/MM/AAAA] [--al GG/MM/AAAA] [--anno AAAA] [--mese 1-12]\n"
    "              [--trimestre 1-4] [--clifor TESTO] [--modalita TESTO] [--stato TESTO]\n"
    "              [--solo-incassi] [--solo-pagamenti] [--chiusi | --aperti-e-chiusi]\n"
    "              [--cerca TESTO]\n"
    "      senza --anno nessun anno; --mese e --trimestre nell'anno di --anno o in quello "
    "corrente;\n"
    "      --cerca: ogni parola del TESTO nella descrizione, nel cliente/fornitore, nel\n"
    "      riferimento, nella modalità o nello stato, senza badare a maiuscole e accenti;\n"
    "      senza --chiusi né --aperti-e-chiusi i movimenti aperti";
inline constexpr const char* UsoInserisci =
    "inserisci ARCHIVIO --scadenza GG/MM/AAAA [--descrizione T] [--clifor T] [--riferimento T]\n"
    "          [--modalita T] [--pagamento IMPORTO] [--incasso IMPORTO] [--stato T] [--chiuso]\n"
    "          [--rate N --ogni GIORNI [--fine-mese]]\n"
    "      registra un nuovo movimento e ne stampa la chiave; con --rate lo divide in N rate,\n"
    "      una ogni GIORNI giorni dalla scadenza (con --fine-mese alla fine di quel mese),\n"
    "      gli importi divisi al centesimo, e stampa la chiave di ogni rata";
inline constexpr const char* UsoModifica =
    "modifica ARCHIVIO CHIAVE [opzioni di inserisci] [--aperto]\n"
    "      sovrascrive il movimento con quella chiave; i valori non indicati restano com'erano";
inline constexpr const char* UsoScadenze =
    "scadenze ARCHIVIO [--giorni N] [--cerca TESTO]\n"
    "      elenca come elenca i movimenti aperti scaduti e quelli in scadenza nei prossimi N\n"
    "      giorni (predefinito: la variabile GiorniPreavviso, o 7), poi i loro numeri e totali;\n"
    "      --cerca li restringe alle righe che contengono ogni parola del TESTO";
inline constexpr const char* UsoCancella =
    "cancella ARCHIVIO CHIAVE\n      cancella il movimento con quella chiave";
inline constexpr const char* UsoCancellaSelezione =
    "cancella-selezione ARCHIVIO [filtri di elenca] --conferma confermo\n"
    "      cancella tutti i movimenti selezionati e ne stampa il numero";
inline constexpr const char* UsoCambiaStato =
    "cambia-stato ARCHIVIO STATO [filtri di elenca]\n"
    "      porta allo STATO tutti i movimenti selezionati e ne stampa il numero";

// Archive maintenance.
inline constexpr const char* UsoNuovo =
    "nuovo CARTELLA NOME\n"
    "      crea l'archivio NOME.mdb nella CARTELLA (lettere, cifre, spazi e _ - ( ) soltanto)";
inline constexpr const char* UsoCompatta =
    "compatta ARCHIVIO\n      ottimizza (compatta) l'archivio sul posto";
inline constexpr const char* UsoBackup =
    "backup ARCHIVIO [CARTELLA]\n"
    "      salva una copia dell'archivio come ggmmaa-NOME nella CARTELLA (predefinita: quella\n"
    "      della configurazione dell'archivio) e stampa il file scritto";
inline constexpr const char* UsoBackupElenco =
    "backup-elenco CARTELLA\n"
    "      elenca i backup della cartella, i più recenti prima (al massimo 1000), con la data";
inline constexpr const char* UsoRipristina =
    "ripristina ARCHIVIO BACKUP --conferma SI\n"
    "      sostituisce il contenuto dell'archivio con il BACKUP, dopo averne fatto una copia di\n"
    "      sicurezza (copia.mdb)";

inline constexpr const char* UsoSposta =
    "sposta ORIGINE DESTINAZIONE\n"
    "      copia l'archivio ORIGINE in un database vuoto su un server PostgreSQL (un file\n"
    "      .pgarchivio o un indirizzo postgresql://) o da un server in un nuovo file .mdb;\n"
    "      l'origine è solo letta, la destinazione compare solo completa e controllata\n"
    "      (righe di ogni tabella, somme di pagamenti e incassi)";

int ComandoNuovo(Ambiente& a, const QStringList& args);
int ComandoSposta(Ambiente& a, const QStringList& args);
int ComandoCompatta(Ambiente& a, const QStringList& args);
int ComandoBackup(Ambiente& a, const QStringList& args);
int ComandoBackupElenco(Ambiente& a, const QStringList& args);
int ComandoRipristina(Ambiente& a, const QStringList& args);

inline constexpr const char* UsoStampa =
    "stampa ARCHIVIO (--pdf FILE | --stampante NOME) [filtri di elenca] [--ordina "
    "data|inserimento]\n"
    "      stampa i movimenti selezionati con il report \"stampa.rpt\" accanto al programma,\n"
    "      in un file PDF o sulla stampante indicata";

inline constexpr const char* UsoStampanti =
    "stampanti\n"
    "      elenca i nomi delle stampanti installate, uno per riga (quelli che stampa\n"
    "      --stampante accetta)";
int ComandoStampanti(Ambiente& a, const QStringList& args);

// Reads the arguments common to the commands over a selection: ARCHIVIO, `posizionali` more
// positional arguments, the filter. Gives Successo or the exit code of a usage error.
int PreparaSelezione(Ambiente& a, const QStringList& args, int posizionali,
                     const QStringList& altreOpzioni, const char* uso, Argomenti& arg, Filtro& f,
                     const QStringList& altriFlag = {});

inline constexpr const char* UsoEsporta =
    "esporta ARCHIVIO CARTELLA [filtri] [--ordina data|inserimento] [--csv]\n"
    "      scrive i movimenti selezionati (gli stessi di elenca) nella cartella di lavoro del\n"
    "      giorno CARTELLA/GG.MM.AAAA.xlsx (dal modello repxls accanto al programma; una del\n"
    "      giorno stesso viene sostituita) e ne stampa il percorso; con --csv scrive invece\n"
    "      CARTELLA/GG.MM.AAAA.csv (separato da ;, UTF-8, importi con la virgola)\n"
    "      filtri: [--dal GG/MM/AAAA] [--al GG/MM/AAAA] [--anno AAAA] [--mese 1-12]\n"
    "              [--trimestre 1-4] [--clifor TESTO] [--modalita TESTO] [--stato TESTO]\n"
    "              [--solo-incassi] [--solo-pagamenti] [--chiusi | --aperti-e-chiusi]\n"
    "              [--cerca TESTO]";

inline constexpr const char* UsoImportaCsv =
    "importa-csv ARCHIVIO FILE [--salva-valide]\n"
    "      registra i movimenti di un file CSV con le colonne di esporta --csv (anche in altro\n"
    "      ordine); le righe con errori sono indicate col loro numero e allora non si salva\n"
    "      nulla, se non con --salva-valide, che salva le righe valide in un'unica volta";
int ComandoImportaCsv(Ambiente& a, const QStringList& args);

int ComandoElenca(Ambiente& a, const QStringList& args);
int ComandoStampa(Ambiente& a, const QStringList& args);
int ComandoEsporta(Ambiente& a, const QStringList& args);
int ComandoInserisci(Ambiente& a, const QStringList& args);
int ComandoModifica(Ambiente& a, const QStringList& args);
int ComandoScadenze(Ambiente& a, const QStringList& args);
int ComandoCancella(Ambiente& a, const QStringList& args);
int ComandoCancellaSelezione(Ambiente& a, const QStringList& args);
int ComandoCambiaStato(Ambiente& a, const QStringList& args);

inline constexpr const char* UsoImporta =
    "importa FILE.mdb NUOVO.mdb\n"
    "      porta in un nuovo archivio un archivio della versione precedente (Jet .mdb) e stampa\n"
    "      le righe importate di ogni tabella; il file di partenza non viene modificato";
int ComandoImporta(Ambiente& a, const QStringList& args);

inline constexpr const char* UsoImportaFatture =
    "importa-fatture ARCHIVIO FILE...\n"
    "      importa le fatture elettroniche (.xml, .xml.p7m firmati, .zip di fatture): un "
    "movimento\n"
    "      per ogni rata, con la scheda del cliente o fornitore; salta quelle già importate e "
    "stampa\n"
    "      il riepilogo (esce con 1 se un file è stato rifiutato)";
int ComandoImportaFatture(Ambiente& a, const QStringList& args);
}  // namespace cli
