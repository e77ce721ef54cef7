// The schedule from the command line: the same selection, rows and totals as the main window,
// and the entry row's save, delete and the two operations on all movements shown.

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "app/cli.h"
#include "archive/ErroriMotore.h"
#include "archive/Percorsi.h"
#include "archive/Schema.h"
#include "core/DateImporti.h"
#include "output/EsportazioneExcel.h"
#include "schedule/Griglia.h"
#include "schedule/Movimenti.h"
#include "schedule/MovimentiCsv.h"
#include "schedule/Rate.h"
#include "schedule/Scadenze.h"
#include "schedule/Selezione.h"

namespace cli {

namespace {

// Filter options that carry a value, kept apart from the flags below, which count just by being
// present. PreparaSelezione joins both lists with each command's own additions, so a new filter
// added here also needs its reading in LeggiFiltro.
const QStringList opzioniFiltro{QStringLiteral("dal"),       QStringLiteral("al"),
                                QStringLiteral("anno"),      QStringLiteral("mese"),
                                QStringLiteral("trimestre"), QStringLiteral("clifor"),
                                QStringLiteral("modalita"),  QStringLiteral("stato"),
                                QStringLiteral("ordina"),    QStringLiteral("cerca")};
const QStringList flagFiltro{QStringLiteral("solo-incassi"), QStringLiteral("solo-pagamenti"),
                             QStringLiteral("chiusi"), QStringLiteral("aperti-e-chiusi")};

// Shared by `inserisci` and `modifica`. None is compulsory at this level: `inserisci` demands
// --scadenza by itself, while `modifica` treats an absent option as a field to leave alone.
const QStringList opzioniMovimento{QStringLiteral("scadenza"), QStringLiteral("descrizione"),
                                   QStringLiteral("clifor"),   QStringLiteral("riferimento"),
                                   QStringLiteral("modalita"), QStringLiteral("pagamento"),
                                   QStringLiteral("incasso"),  QStringLiteral("stato")};
const QStringList flagMovimento{QStringLiteral("chiuso"), QStringLiteral("aperto")};

int ErroreArchivio(Ambiente& a, const ErroreDB& e) {
    a.err << MessaggioErrore(e) << Qt::endl;
    return Fallimento;
}

// A movement the archive refused: a text past its field is named by the option that gave it,
// as the main window names its box.
int ErroreSalvataggio(Ambiente& a, const ErroreDB& e) {
    // Both tables are given because one option can be refused by either: the text of --clifor goes
    // into the movement and may also become a card's RagioneSociale. The table below brings both
    // names back to --clifor.
    const CampoTroppoLungo campo =
        CampoRifiutato(e, {&Schema::TabellaMovimenti, &Schema::TabellaCliFor});
    const std::pair<const char*, const char*> opzioni[] = {
        {"Descrizione", "--descrizione"},    {"CliFor", "--clifor"},
        {"RagioneSociale", "--clifor"},      {"Riferimento", "--riferimento"},
        {"ModalitaPagamento", "--modalita"}, {"Stato", "--stato"}};
    for (const auto& [nome, opzione] : opzioni) {
        if (campo.campo == QLatin1String(nome)) {
            a.err << opzione << ": al massimo " << campo.massimo
                  << " caratteri; il movimento non è stato registrato." << Qt::endl;
            return Fallimento;
        }
    }
    // The error was not about a field with an option of its own, so the general message is used.
    return ErroreArchivio(a, e);
}

// A whole number in [minimo, massimo], or nothing.
std::optional<int> Intero(const QString& testo, int minimo, int massimo) {
    // toInt accepts the whole text or nothing: "3.5", "12a", an empty text and a number too large
    // for an int all give no value, before the range is looked at.
    bool ok = false;
    const int n = testo.toInt(&ok);
    if (!ok || n < minimo || n > massimo) {
        return std::nullopt;
    }
    return n;
}

// A date box as it stands after the user has left it: normalised, and refused here (the window
// only warns and then ignores it) because a script that names a wrong date wants to know.
bool DataFiltro(const Argomenti& arg, const QString& nome, QString& destinazione, QString& errore) {
    // An absent option is not an error: it gives true and leaves the destination as the caller had
    // it.
    if (!arg.opzioni.contains(nome)) {
        return true;
    }
    QString testo = arg.opzioni.value(nome);
    // Without a dialog object, since the refusal is worded just below. The text is changed in
    // place, which is why the message fetches the original from the options again.
    ControllaData(nullptr, testo);
    if (!DataValida(testo)) {
        errore = QStringLiteral("data non valida per --%1: %2 (usare GG/MM/AAAA)")
                     .arg(nome, arg.opzioni.value(nome));
        return false;
    }
    destinazione = testo;
    return true;
}

// The filter bar as the main window leaves it for the same choices. Gives the usage error, or an
// empty text.
QString LeggiFiltro(const Argomenti& arg, Filtro& f) {
    // Options are read in a fixed order and the first error is returned at once. The filter may
    // then be half filled, so a caller must drop it when the text returned is not empty.
    QString errore;
    if (!DataFiltro(arg, QStringLiteral("dal"), f.DaData, errore) ||
        !DataFiltro(arg, QStringLiteral("al"), f.AData, errore)) {
        return errore;
    }
    // Read before the month and the quarter, which take their year from f.AnnoRif.
    if (arg.opzioni.contains(QStringLiteral("anno"))) {
        const QString anno = arg.opzioni.value(QStringLiteral("anno"));
        // The year box's own test: the text names a year when 1 January of it is a date.
        if (anno.trimmed().isEmpty() || !DataValida(QStringLiteral("01/01/") + anno)) {
            return QStringLiteral("anno non valido: %1").arg(anno);
        }
        f.AnnoRif = NormalizzaAnno(anno);
    }
    const bool mese = arg.opzioni.contains(QStringLiteral("mese"));
    const bool trimestre = arg.opzioni.contains(QStringLiteral("trimestre"));
    if (mese || trimestre) {
        if (mese && trimestre) {
            return QStringLiteral("--mese e --trimestre non vanno insieme");
        }
        // The period fills the same two dates as --dal and --al, so accepting both would silently
        // discard the dates typed by the user.
        if (arg.opzioni.contains(QStringLiteral("dal")) ||
            arg.opzioni.contains(QStringLiteral("al"))) {
            return QStringLiteral(
                "--mese e --trimestre impostano già le date: non vanno con "
                "--dal e --al");
        }
        // As the buttons do: the dates of that period in the year box's year, or this year when
        // it is empty; the year box itself stays as it is.
        if (mese) {
            // With --anno 2024 --mese 2 this gives 2, and the period is worked out from 2 and the
            // normalised year. A month of 0 or 13 is refused here.
            const std::optional<int> n = Intero(arg.opzioni.value(QStringLiteral("mese")), 1, 12);
            if (!n) {
                return QStringLiteral("mese non valido: %1 (da 1 a 12)")
                    .arg(arg.opzioni.value(QStringLiteral("mese")));
            }
            const Periodo p = PeriodoMese(*n, f.AnnoRif);
            f.DaData = p.DaData;
            f.AData = p.AData;
        } else {
            const std::optional<int> n =
                Intero(arg.opzioni.value(QStringLiteral("trimestre")), 1, 4);
            if (!n) {
                return QStringLiteral("trimestre non valido: %1 (da 1 a 4)")
                    .arg(arg.opzioni.value(QStringLiteral("trimestre")));
            }
            const Periodo p = PeriodoTrimestre(*n, f.AnnoRif);
            f.DaData = p.DaData;
            f.AData = p.AData;
        }
    }
    // value() gives an empty text for an option that is absent, and so these fields stay empty
    // when the user sets no such filter.
    f.CliFor = arg.opzioni.value(QStringLiteral("clifor"));
    f.ModalitaPagamento = arg.opzioni.value(QStringLiteral("modalita"));
    f.Stato = arg.opzioni.value(QStringLiteral("stato"));
    f.SoloIncassi = arg.opzioni.contains(QStringLiteral("solo-incassi"));
    f.SoloPagamenti = arg.opzioni.contains(QStringLiteral("solo-pagamenti"));
    f.Chiusi = arg.opzioni.contains(QStringLiteral("chiusi"));
    f.ApertiEChiusi = arg.opzioni.contains(QStringLiteral("aperti-e-chiusi"));
    // The two flags ask for different sets of movements, closed ones or both kinds, so no order of
    // precedence is invented between them.
    if (f.Chiusi && f.ApertiEChiusi) {
        return QStringLiteral("--chiusi e --aperti-e-chiusi non vanno insieme");
    }
    f.Ricerca = arg.opzioni.value(QStringLiteral("cerca"));
    // Without --ordina the order set by Filtro itself stays. The comparison ignores case, while
    // the error quotes the word as typed.
    if (arg.opzioni.contains(QStringLiteral("ordina"))) {
        const QString ordine = arg.opzioni.value(QStringLiteral("ordina")).toLower();
        if (ordine == QLatin1String("data")) {
            f.ordine = Filtro::Ordine::Data;
        } else if (ordine == QLatin1String("inserimento")) {
            f.ordine = Filtro::Ordine::Inserimento;
        } else {
            return QStringLiteral("ordinamento sconosciuto: %1 (data o inserimento)")
                .arg(arg.opzioni.value(QStringLiteral("ordina")));
        }
    }
    return {};
}

// A key named on the command line: a whole number above 0.
std::optional<qint64> Chiave(const QString& testo) {
    // A number that does not fit in 64 bits fails the conversion, so it is refused rather than cut
    // down to some other movement's key.
    bool ok = false;
    const qint64 n = testo.toLongLong(&ok);
    if (!ok || n <= 0) {
        return std::nullopt;
    }
    return n;
}

// The options of one movement, checked and read into values before the archive is touched.
struct Modifiche {
    // The texts stay in `arg` and are copied by Applica. The values that need conversion have
    // their own optional fields, where no value means that the option was not given.
    Argomenti arg;
    std::optional<QDate> scadenza;
    std::optional<double> pagamento;
    std::optional<double> incasso;
};

// Gives the usage error, or an empty text; `dataValida` false when the due date is not a date
// (the reason already said on standard error).
QString LeggiModifiche(Ambiente& a, const Argomenti& arg, Modifiche& m, bool& dataValida) {
    // Copied first, because Applica later finds here which options were present.
    m.arg = arg;
    dataValida = true;
    if (arg.opzioni.contains(QStringLiteral("chiuso")) &&
        arg.opzioni.contains(QStringLiteral("aperto"))) {
        return QStringLiteral("--chiuso e --aperto non vanno insieme");
    }
    // Both amounts pass the same check, and the option's name picks the field. An amount that
    // cannot be read ends the function before the due date is examined.
    for (const char* nome : {"pagamento", "incasso"}) {
        const QString chiave = QLatin1String(nome);
        if (arg.opzioni.contains(chiave)) {
            const std::optional<double> valore = LeggiImportoControllato(arg.opzioni.value(chiave));
            if (!valore) {
                return MessaggioImportoNonValido(QStringLiteral("--") + chiave,
                                                 arg.opzioni.value(chiave));
            }
            (chiave == QLatin1String("pagamento") ? m.pagamento : m.incasso) = valore;
        }
    }
    if (arg.opzioni.contains(QStringLiteral("scadenza"))) {
        // The due date box's check: its own message goes to standard error, then the one of a
        // save refused for want of the required value.
        QString data = arg.opzioni.value(QStringLiteral("scadenza"));
        ControllaData(a.c.dialoghi, data);
        // An invalid date is stored all the same, with `dataValida` set to false. The caller must
        // test that flag before Applica, which would otherwise write the invalid date into the
        // movement.
        m.scadenza = LeggiData(data);
        if (!m.scadenza->isValid()) {
            a.err << "VALORIZZARE IN MODO CORRETTO I CAMPI OBBLIGATORI" << Qt::endl;
            dataValida = false;
        }
    }
    return {};
}

// The options given go into the movement; the others keep what it holds.
void Applica(const Modifiche& modifiche, Movimento& m) {
    const Argomenti& arg = modifiche.arg;
    // The test is for presence, not for content: an option given with an empty text empties the
    // field, while an absent one leaves it.
    const auto testo = [&](const char* nome, QString& campo) {
        if (arg.opzioni.contains(QLatin1String(nome))) {
            campo = arg.opzioni.value(QLatin1String(nome));
        }
    };
    testo("descrizione", m.Descrizione);
    testo("clifor", m.CliFor);
    testo("riferimento", m.Riferimento);
    testo("modalita", m.ModalitaPagamento);
    testo("stato", m.Stato);
    if (modifiche.scadenza) {
        m.DataScadenza = *modifiche.scadenza;
    }
    if (modifiche.pagamento) {
        m.Pagamento = *modifiche.pagamento;
    }
    if (modifiche.incasso) {
        m.Incasso = *modifiche.incasso;
    }
    // With neither flag the movement keeps its state, so changing a description does not reopen a
    // closed movement.
    if (arg.opzioni.contains(QStringLiteral("chiuso"))) {
        m.Chiuso = true;
    } else if (arg.opzioni.contains(QStringLiteral("aperto"))) {
        m.Chiuso = false;
    }
}

// Prints the key of the saved movement alone on a line, so that a script can pass it on to
// `modifica` or `cancella`.
int Salva(Ambiente& a, const Movimento& m) {
    qint64 indice = 0;
    if (const ErroreDB e = SalvaMovimento(a.c, m, &indice); !e.ok()) {
        return ErroreSalvataggio(a, e);
    }
    a.out << indice << Qt::endl;
    return Successo;
}

// elenca's rows go straight from the archive's bytes to standard output, without building the
// rows first: nine tab-separated fields a movement, then the count and the three totals. A
// control character inside a stored text (a tab or a line end would break the row apart, others
// upset a terminal) is written as a blank.
class ScrittoreRighe {
  public:
    explicit ScrittoreRighe(Ambiente& a) : a_(a) {
        // Rows go to stdout through fwrite, past the text stream on the same output. Whatever the
        // stream still holds must leave first, or it would come out after the rows.
        a_.out.flush();
        // The buffer is emptied once it reaches 65536 bytes, a test made after each row. The extra
        // 4096 let the row that crosses the limit fit without a new allocation, unless it is
        // longer than that.
        buffer_.reserve(Capacita + 4096);
    }
    // Writes out the rows still waiting when the reading stops with an error and Totali_ is not
    // called.
    ~ScrittoreRighe() { Svuota(); }

    void Riga(const CelleMovimento& m) {
        // 24 characters hold any 64-bit whole number, which needs at most 19 digits and a sign.
        // to_chars adds no terminator, so the length comes from the end pointer.
        char numero[24];
        const auto [fine, errore] = std::to_chars(numero, numero + sizeof numero, m.Indice);
        buffer_.append(numero, errore == std::errc() ? static_cast<std::size_t>(fine - numero) : 0);
        buffer_ += '\t';
        const QByteArrayView d = m.DataScadenza;
        // Ten bytes are taken as year-month-day and put in the order used on screen: 2024-03-05
        // becomes 05/03/2024. A value of another length, an empty one included, is written as it
        // stands, after the cleaning of control characters.
        if (d.size() == 10) {
            const char data[10] = {d[8], d[9], '/', d[5], d[6], '/', d[0], d[1], d[2], d[3]};
            buffer_.append(data, 10);
        } else {
            Testo(d);
        }
        for (const QByteArrayView testo :
             {m.Descrizione, m.CliFor, m.Riferimento, m.ModalitaPagamento}) {
            buffer_ += '\t';
            Testo(testo);
        }
        for (const double importo : {m.Pagamento, m.Incasso}) {
            buffer_ += '\t';
            Importo(importo);
        }
        buffer_ += '\t';
        Testo(m.Stato);
        buffer_ += '\n';
        // Tested between rows, so each write holds whole rows and the memory used does not grow
        // with the size of the selection.
        if (buffer_.size() >= Capacita) {
            Svuota();
        }
    }

    void Totali_(const Totali& t) {
        // The four texts are replaced in a single arg call, so a percent sign inside one of them
        // is not taken for a placeholder.
        const QString righe =
            QStringLiteral("N° Movim.: %1\nINCASSI: %2\nPAGAMENTI: %3\nSALDO: %4\n")
                .arg(t.TotaleMovimenti, t.TotaleIncassi, t.TotalePagamenti, t.Saldo);
        buffer_ += righe.toStdString();
        Svuota();
    }

  private:
    static constexpr std::size_t Capacita = 1 << 16;

    // As TestoStampabile does for a QString: every control character (U+0000-U+001F,
    // U+007F-U+009F) one blank, on the UTF-8 bytes.
    void Testo(QByteArrayView testo) {
        const auto* b = reinterpret_cast<const unsigned char*>(testo.data());
        const qsizetype n = testo.size();
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char c = b[i];
            if (c < 0x20 || c == 0x7f) {
                buffer_ += ' ';
            } else if (c == 0xc2 && i + 1 < n && b[i + 1] >= 0x80 && b[i + 1] <= 0x9f) {
                buffer_ += ' ';
                ++i;
            } else {
                buffer_ += static_cast<char>(c);
            }
        }
    }
    // Empty when the amount shows as 0,00, as in the grid.
    void Importo(double importo) {
        // Zero is the common case, as a movement often has just one of the two amounts, and it
        // skips the formatting. The comparison below catches an amount that is not zero but is
        // shown as 0,00.
        if (importo == 0) {
            return;
        }
        char testo[LunghezzaMassimaImporto];
        const int n = FormattaImporto(importo, testo);
        if (std::string_view(testo, static_cast<std::size_t>(n)) != "0,00") {
            buffer_.append(testo, static_cast<std::size_t>(n));
        }
    }
    void Svuota() {
        if (!buffer_.empty()) {
            std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
            buffer_.clear();
        }
        // Flushed also when the buffer is empty, so that rows already handed to stdout come out
        // before any message that follows on standard error.
        std::fflush(stdout);
    }

    Ambiente& a_;
    std::string buffer_;
};

// Streams the selection as elenca prints it. The rows are written while they are read: a busy
// archive is met before the first row (the read lock is taken at the first step and held to the
// last), so a retry never repeats a row already written.
ErroreDB StampaSelezione(Ambiente& a, const Filtro& f) {
    // Declared before the reading starts, so its destructor runs on the way out: after an error
    // the rows already read are written before the caller prints the message.
    ScrittoreRighe scrittore(a);
    Totali totali;
    const ErroreDB e = PercorriSelezione(
        a.c, f, {}, [&](const CelleMovimento& m) { scrittore.Riga(m); }, totali);
    // The totals close a complete list. After an error they are left out, so their absence tells a
    // reader that the rows may be partial.
    if (e.ok()) {
        scrittore.Totali_(totali);
    }
    return e;
}

}  // namespace

// Common start of the commands that work on a selection. `posizionali` counts the arguments wanted
// after the archive: 0 for `elenca`, 1 for `esporta` and `cambia-stato`. The archive is not opened
// here, so callers can add their own checks first. On any error the usage is already printed and
// the code returned is the command's exit code.
int PreparaSelezione(Ambiente& a, const QStringList& args, int posizionali,
                     const QStringList& altreOpzioni, const char* uso, Argomenti& arg, Filtro& f,
                     const QStringList& altriFlag) {
    // The caller's additions are accepted beside the filter's own options, but their meaning is
    // left to the caller, which finds them in `arg`.
    arg = LeggiArgomenti(args, opzioniFiltro + altreOpzioni, flagFiltro + altriFlag);
    if (!arg.errore.isEmpty()) {
        return ErroreUso(a, arg.errore, uso);
    }
    if (arg.posizionali.size() != 1 + posizionali) {
        return ErroreUso(a, {}, uso);
    }
    if (const QString errore = LeggiFiltro(arg, f); !errore.isEmpty()) {
        return ErroreUso(a, errore, uso);
    }
    return Successo;
}

namespace {
// Reads the arguments of a command on one movement: ARCHIVIO, the movement's key, the options.
// Gives Successo with the key, or the exit code of a usage error.
int PreparaMovimento(Ambiente& a, const QStringList& args, const QStringList& opzioni,
                     const QStringList& flag, const char* uso, Argomenti& arg, qint64& indice) {
    // The key is checked for its form alone; whether such a movement exists is known after the
    // archive has been opened.
    arg = LeggiArgomenti(args, opzioni, flag);
    if (!arg.errore.isEmpty()) {
        return ErroreUso(a, arg.errore, uso);
    }
    if (arg.posizionali.size() != 2) {
        return ErroreUso(a, {}, uso);
    }
    const std::optional<qint64> chiave = Chiave(arg.posizionali.at(1));
    if (!chiave) {
        return ErroreUso(a, QStringLiteral("chiave non valida: %1").arg(arg.posizionali.at(1)),
                         uso);
    }
    indice = *chiave;
    return Successo;
}
}  // namespace

// The selection is checked, then the archive opened, then the rows streamed. The filter's errors
// therefore never wait for a busy archive or ask for a password.
int ComandoElenca(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    Filtro f;
    if (const int esito = PreparaSelezione(a, args, 0, {}, UsoElenca, arg, f); esito != Successo) {
        return esito;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    if (const ErroreDB e = StampaSelezione(a, f); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    return Successo;
}

int ComandoEsporta(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    Filtro f;
    if (const int esito =
            PreparaSelezione(a, args, 1, {}, UsoEsporta, arg, f, {QStringLiteral("csv")});
        esito != Successo) {
        return esito;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    // Unlike `elenca`, the rows are all loaded before the output file is begun, so a failed read
    // does not leave a file behind.
    RigheMovimenti righe;
    if (const ErroreDB e = CaricaMovimenti(a.c, f, righe); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    if (arg.opzioni.contains(QStringLiteral("csv"))) {
        // For a CSV the second argument is the folder, and the file's name comes from today's
        // date. The path printed is absolute, so it holds whatever folder the script runs in.
        const QString file =
            QDir(arg.posizionali.at(1)).filePath(NomeFileCsv(QDate::currentDate()));
        const EsitoCsv esito = ScriviCsv(file, righe);
        if (!esito.ok()) {
            a.err << esito.errore << Qt::endl;
            return Fallimento;
        }
        a.out << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) << Qt::endl;
        return Successo;
    }
    // The spreadsheet starts from a model looked up from the program's own folder, and the
    // exporter decides the final path, which is why the path printed comes from its result.
    const EsitoEsportazione esito =
        EsportaMovimenti(PercorsoModelloXls(CartellaDelProgramma()), arg.posizionali.at(1),
                         QDate::currentDate(), righe);
    if (!esito.ok()) {
        a.err << esito.errore << Qt::endl;
        return Fallimento;
    }
    a.out << QDir::toNativeSeparators(QFileInfo(esito.percorso).absoluteFilePath()) << Qt::endl;
    return Successo;
}

int ComandoImportaCsv(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(args, {}, {QStringLiteral("salva-valide")});
    if (!arg.errore.isEmpty()) {
        return ErroreUso(a, arg.errore, UsoImportaCsv);
    }
    if (arg.posizionali.size() != 2) {
        return ErroreUso(a, {}, UsoImportaCsv);
    }
    // The file is read and every row checked before the archive is touched.
    const ImportazioneCsv importazione = LeggiFileCsv(arg.posizionali.at(1));
    if (!importazione.errore.isEmpty()) {
        a.err << importazione.errore << Qt::endl;
        return Fallimento;
    }
    const qsizetype valide = importazione.Valide();
    const qsizetype errate = importazione.righe.size() - valide;
    // Wrong rows are described even when --salva-valide lets the others through, so that the user
    // knows which ones to correct.
    for (const RigaCsv& r : importazione.righe) {
        if (!r.ok()) {
            a.err << DescriviErrore(r) << Qt::endl;
        }
    }
    // With 10 rows of which 8 are valid, `errate` is 2: without the flag nothing is saved and the
    // command fails; with it the 8 go on to the save. A file without errors needs no flag.
    if (errate > 0 && !arg.opzioni.contains(QStringLiteral("salva-valide"))) {
        a.err << "Nessun movimento salvato: " << errate
              << " righe con errori; con --salva-valide si salvano le " << valide
              << " righe valide." << Qt::endl;
        return Fallimento;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    QList<qint64> chiavi;
    if (const ErroreDB e = SalvaImportazioneCsv(a.c, importazione, &chiavi); !e.ok()) {
        return ErroreSalvataggio(a, e);
    }
    a.out << "Movimenti importati: " << chiavi.size() << Qt::endl;
    return Successo;
}

int ComandoInserisci(Ambiente& a, const QStringList& args) {
    const Argomenti arg = LeggiArgomenti(
        args, opzioniMovimento + QStringList{QStringLiteral("rate"), QStringLiteral("ogni")},
        flagMovimento + QStringList{QStringLiteral("fine-mese")});
    if (!arg.errore.isEmpty()) {
        return ErroreUso(a, arg.errore, UsoInserisci);
    }
    if (arg.posizionali.size() != 1) {
        return ErroreUso(a, {}, UsoInserisci);
    }
    // The due date is demanded here because the option list shared with `modifica` leaves it
    // optional.
    if (!arg.opzioni.contains(QStringLiteral("scadenza"))) {
        return ErroreUso(a, QStringLiteral("manca --scadenza"), UsoInserisci);
    }
    Modifiche modifiche;
    bool dataValida = true;
    if (const QString errore = LeggiModifiche(a, arg, modifiche, dataValida); !errore.isEmpty()) {
        return ErroreUso(a, errore, UsoInserisci);
    }
    std::optional<PianoRate> piano;
    if (arg.opzioni.contains(QStringLiteral("rate"))) {
        const std::optional<int> numero =
            Intero(arg.opzioni.value(QStringLiteral("rate")), 1, MassimoRate);
        // Without --ogni the interval is 30 days. The same check serves both numbers, so --rate 0
        // and --ogni 400 give the same message.
        const std::optional<int> giorni =
            Intero(arg.opzioni.value(QStringLiteral("ogni"), QStringLiteral("30")), 1, 366);
        if (!numero || !giorni) {
            return ErroreUso(
                a, QStringLiteral("--rate da 1 a %1, --ogni da 1 a 366 giorni").arg(MassimoRate),
                UsoInserisci);
        }
        // Three instalments with nothing else give a plan of 3, RegolaRate::OgniGiorni, 30 days.
        // With --fine-mese the rule changes, while the days are still filled in.
        piano =
            PianoRate{*numero,
                      arg.opzioni.contains(QStringLiteral("fine-mese")) ? RegolaRate::FineMese
                                                                        : RegolaRate::OgniGiorni,
                      *giorni, 1};
    } else if (arg.opzioni.contains(QStringLiteral("ogni")) ||
               arg.opzioni.contains(QStringLiteral("fine-mese"))) {
        return ErroreUso(a, QStringLiteral("--ogni e --fine-mese vanno con --rate"), UsoInserisci);
    }
    // Tested after the remaining options, so a usage error among them is reported with its own
    // code. A wrong due date gives Fallimento, not the usage code.
    if (!dataValida) {
        return Fallimento;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    // A new movement starts from the type's defaults, and the options are laid over it. With a
    // plan it serves as the model from which each instalment is worked out.
    Movimento m;
    Applica(modifiche, m);
    if (!piano) {
        return Salva(a, m);
    }
    QList<qint64> chiavi;
    // The instalments go to the archive in one call, and their keys are printed, one a line, after
    // that call has succeeded.
    if (const ErroreDB e = SalvaMovimenti(a.c, CalcolaRate(m, *piano), &chiavi); !e.ok()) {
        return ErroreSalvataggio(a, e);
    }
    for (const qint64 k : chiavi) {
        a.out << k << '\n';
    }
    a.out.flush();
    return Successo;
}

int ComandoScadenze(Ambiente& a, const QStringList& args) {
    const Argomenti arg =
        LeggiArgomenti(args, {QStringLiteral("giorni"), QStringLiteral("cerca")}, {});
    if (!arg.errore.isEmpty()) {
        return ErroreUso(a, arg.errore, UsoScadenze);
    }
    if (arg.posizionali.size() != 1) {
        return ErroreUso(a, {}, UsoScadenze);
    }
    // Kept optional because 0 is a valid number of days and must differ from an option not given.
    std::optional<int> giorni;
    if (arg.opzioni.contains(QStringLiteral("giorni"))) {
        giorni = Intero(arg.opzioni.value(QStringLiteral("giorni")), 0, 366);
        if (!giorni) {
            return ErroreUso(a, QStringLiteral("--giorni da 0 a 366"), UsoScadenze);
        }
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    // The default number of days is asked of the archive's context, so this has to follow the
    // opening.
    const int n = giorni ? *giorni : GiorniPreavviso(a.c);
    const QDate oggi = QDate::currentDate();
    RiepilogoScadenze r;
    const QString ricerca = arg.opzioni.value(QStringLiteral("cerca"));
    Filtro f = FiltroScadenze(oggi, n);
    // The same search text goes to the rows here and to the summary below; giving it to just one
    // of them would make the counts disagree with the list.
    f.Ricerca = ricerca;
    if (const ErroreDB e = StampaSelezione(a, f); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    if (const ErroreDB e = CaricaRiepilogoScadenze(a.c, oggi, n, r, ricerca); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    a.out << "SCADUTI: " << r.scaduti << " (incassi " << FormattaTotale(r.incassiScaduti)
          << ", pagamenti " << FormattaTotale(r.pagamentiScaduti) << ")\n"
          << "IN SCADENZA ENTRO " << n << " GIORNI: " << r.inScadenza << " (incassi "
          << FormattaTotale(r.incassiInScadenza) << ", pagamenti "
          << FormattaTotale(r.pagamentiInScadenza) << ")" << Qt::endl;
    return Successo;
}

int ComandoModifica(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    qint64 indice = 0;
    if (const int esito =
            PreparaMovimento(a, args, opzioniMovimento, flagMovimento, UsoModifica, arg, indice);
        esito != Successo) {
        return esito;
    }
    // Options checked before the archive is touched: a wrong one changes nothing.
    Modifiche modifiche;
    bool dataValida = true;
    if (const QString errore = LeggiModifiche(a, arg, modifiche, dataValida); !errore.isEmpty()) {
        return ErroreUso(a, errore, UsoModifica);
    }
    if (!dataValida) {
        return Fallimento;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    // Read and written in one transaction, so that a field another user changes meanwhile is not
    // put back as it was.
    bool trovato = false;
    // The change is made by a function that runs on the movement as just read. The options were
    // converted beforehand, so nothing inside it waits for the user or can refuse a value.
    if (const ErroreDB e = ModificaMovimento(
            a.c, indice, [&](Movimento& m) { Applica(modifiche, m); }, &trovato);
        !e.ok()) {
        return ErroreSalvataggio(a, e);
    }
    // A missing key is not an archive error, so it is reported apart and gives Fallimento, with
    // nothing on standard output.
    if (!trovato) {
        a.err << "Nessun movimento con la chiave " << indice << Qt::endl;
        return Fallimento;
    }
    a.out << indice << Qt::endl;
    return Successo;
}

int ComandoCancella(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    qint64 indice = 0;
    if (const int esito = PreparaMovimento(a, args, {}, {}, UsoCancella, arg, indice);
        esito != Successo) {
        return esito;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    // Tells a key that matched nothing from a deletion that took place. A successful deletion
    // prints nothing, and the exit code is the answer.
    bool cancellato = false;
    if (const ErroreDB e = CancellaMovimento(a.c, indice, &cancellato); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    if (!cancellato) {
        a.err << "SELEZIONARE IL MOVIMENTO DA CANCELLARE: nessun movimento con la chiave " << indice
              << Qt::endl;
        return Fallimento;
    }
    return Successo;
}

// Deletes whatever the filter selects, so with no filter options the selection is the one that a
// default Filtro gives. Running `elenca` with the same options shows beforehand which movements
// are involved.
int ComandoCancellaSelezione(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    Filtro f;
    if (const int esito = PreparaSelezione(a, args, 0, {QStringLiteral("conferma")},
                                           UsoCancellaSelezione, arg, f);
        esito != Successo) {
        return esito;
    }
    // The typed confirmation of the window, compared the same way: lower-cased, not trimmed.
    if (arg.opzioni.value(QStringLiteral("conferma")).toLower() != QLatin1String("confermo")) {
        a.err << "Nessun movimento cancellato: per cancellare tutti i movimenti selezionati "
                 "aggiungere --conferma confermo"
              << Qt::endl;
        return Fallimento;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    qint64 numero = 0;
    if (const ErroreDB e = CancellaMovimentiSelezione(a.c, f, &numero); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    a.out << "Movimenti cancellati: " << numero << Qt::endl;
    return Successo;
}

int ComandoCambiaStato(Ambiente& a, const QStringList& args) {
    Argomenti arg;
    Filtro f;
    if (const int esito = PreparaSelezione(a, args, 1, {}, UsoCambiaStato, arg, f);
        esito != Successo) {
        return esito;
    }
    // The new state is the second argument, while --stato belongs to the filter and picks the
    // movements by the state they have now. The two can be used together to move movements from
    // one state to another.
    const QString stato = arg.posizionali.at(1);
    // An empty state is refused before the opening, so this command cannot be used to blank the
    // state of a whole selection.
    if (stato.isEmpty()) {
        a.err << "Attenzione selezionare uno stato" << Qt::endl;
        return Fallimento;
    }
    if (const int esito = ApriArchivio(a, arg.posizionali.front()); esito != Successo) {
        return esito;
    }
    qint64 numero = 0;
    if (const ErroreDB e = CambiaStatoSelezione(a.c, f, stato, &numero); !e.ok()) {
        return ErroreArchivio(a, e);
    }
    a.out << "Movimenti modificati: " << numero << Qt::endl;
    return Successo;
}

}  // namespace cli
