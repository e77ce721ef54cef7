#include "legacy/LetturaJet.h"

#include <mdbtools.h>

#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif
#ifdef Q_OS_WIN
#include <QDir>
#include <QProcess>
#include <cwchar>
#include <string>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

// The two engines' page sizes: a file that is not a whole number of pages was cut short.
constexpr qint64 PaginaJet3 = 2048;
constexpr qint64 PaginaJet4 = 4096;
constexpr int MascheraPosizione = 0x1fff;  // a row's start within its page, without its flags
// Memo and OLE values begin with a 12-byte header: their length (with two flag bits) and where
// their pages are.
constexpr int IntestazioneLval = MDB_MEMO_OVERHEAD;
constexpr quint32 MascheraLunghezzaLval = 0x3fffffff;
// The buffer libmdb copies one page of a long value into.
constexpr size_t BloccoLval = 64 * 1024;

struct ChiudiMdb {
    void operator()(MdbHandle* m) const { mdb_close(m); }
};
struct LiberaTabella {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

QString Danneggiato(const QString& dettaglio) {
    return QStringLiteral("Il file è danneggiato o incompleto (%1): non si può importare.")
        .arg(dettaglio);
}

TipoJet Tipo(int tipoMdb) {
    switch (tipoMdb) {
        case MDB_BOOL:
            return TipoJet::SiNo;
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return TipoJet::Intero;
        case MDB_MONEY:
            return TipoJet::Valuta;
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC:
            return TipoJet::Reale;
        case MDB_DATETIME:
            return TipoJet::DataOra;
        case MDB_TEXT:
            return TipoJet::Testo;
        case MDB_MEMO:
            return TipoJet::Memo;
        case MDB_OLE:
        case MDB_BINARY:
            return TipoJet::Binario;
        default:
            return TipoJet::Altro;
    }
}

// The file's text (Windows-1252 for Jet 3, UCS-2 for Jet 4, with its compression undone by
// libmdb) as Unicode.
QString Testo(MdbHandle* mdb, const char* dati, size_t lunghezza) {
    if (lunghezza == 0) {
        return QStringLiteral("");
    }
    // One byte of Windows-1252 or of compressed UCS-2 gives at most three bytes of UTF-8, two of
    // UCS-2 at most three.
    QByteArray utf8(static_cast<qsizetype>(lunghezza * 3 + 16), Qt::Uninitialized);
    const int n =
        mdb_unicode2ascii(mdb, dati, lunghezza, utf8.data(), static_cast<size_t>(utf8.size()));
    utf8.truncate(n);
    QString s = QString::fromUtf8(utf8);
    return s.isNull() ? QStringLiteral("") : s;
}

// A Single as the decimal the user typed (0,15, not 0,150000006), then as a double.
double DaSingolo(float f) {
    char testo[32];
    const auto fine = std::to_chars(testo, testo + sizeof testo, f);
    double d = 0;
    std::from_chars(testo, fine.ptr, d);
    return d;
}

// The bytes of a memo or OLE value, which may run over pages of their own. A value whose pages
// do not add up to the length its header states is damage, not a shorter value.
bool LeggiLval(MdbHandle* mdb, MdbColumn* col, int inizio, int dimensione, QByteArray& valore) {
    if (dimensione < IntestazioneLval) {
        valore.clear();
        return dimensione == 0;
    }
    char intestazione[IntestazioneLval];
    std::memcpy(intestazione, mdb->pg_buf + inizio, IntestazioneLval);
    const quint32 attesa =
        static_cast<quint32>(mdb_get_int32(intestazione, 0)) & MascheraLunghezzaLval;
    std::unique_ptr<char[]> blocco(new char[BloccoLval]);
    std::memcpy(blocco.get(), intestazione, IntestazioneLval);
    col->bind_ptr = blocco.get();
    col->cur_value_start = inizio;
    col->cur_value_len = dimensione;
    valore.clear();
    size_t n = mdb_ole_read(mdb, col, intestazione, BloccoLval);
    // The pages are followed only as far as the stated length: a chain that loops on itself in a
    // damaged file ends there.
    while (n > 0 && static_cast<quint64>(valore.size()) + n <= attesa) {
        valore.append(blocco.get(), static_cast<qsizetype>(n));
        n = mdb_ole_read_next(mdb, col, intestazione);
    }
    col->bind_ptr = nullptr;
    return static_cast<quint64>(valore.size()) == attesa && n == 0;
}

// One value of the row just fetched. Gives false when the row's bytes cannot hold it.
bool Valore(MdbHandle* mdb, MdbColumn* col, const MdbField& campo, QVariant& valore) {
    if (col->col_type == MDB_BOOL) {
        // A Yes/No lives in the row's null bits: set means Yes.
        valore = !campo.is_null;
        return true;
    }
    if (campo.is_null) {
        valore = QVariant();
        return true;
    }
    const int inizio = campo.start;
    const int dimensione = campo.siz;
    if (inizio < 0 || dimensione < 0 || inizio + dimensione > mdb->fmt->pg_size) {
        return false;
    }
    const auto fissa = [&](int byte) { return dimensione >= byte; };
    unsigned char* pagina = mdb->pg_buf;
    switch (col->col_type) {
        case MDB_BYTE:
            if (!fissa(1))
                return false;
            valore = static_cast<qint64>(pagina[inizio]);
            return true;
        case MDB_INT:
            if (!fissa(2))
                return false;
            valore = static_cast<qint64>(static_cast<qint16>(mdb_get_int16(pagina, inizio)));
            return true;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            if (!fissa(4))
                return false;
            valore = static_cast<qint64>(static_cast<qint32>(mdb_get_int32(pagina, inizio)));
            return true;
        case MDB_MONEY: {
            if (!fissa(8))
                return false;
            quint64 bit = 0;
            for (int i = 7; i >= 0; --i) {
                bit = (bit << 8) | pagina[inizio + i];
            }
            valore = static_cast<qint64>(bit);
            return true;
        }
        case MDB_FLOAT:
            if (!fissa(4))
                return false;
            valore = DaSingolo(mdb_get_single(pagina, inizio));
            return true;
        case MDB_DOUBLE:
            if (!fissa(8))
                return false;
            valore = mdb_get_double(pagina, inizio);
            return true;
        case MDB_NUMERIC: {
            if (!fissa(17))
                return false;
            char* testo = mdb_numeric_to_string(mdb, inizio, col->col_scale, col->col_prec);
            bool ok = false;
            valore = QString::fromUtf8(testo).toDouble(&ok);
            g_free(testo);
            return ok;
        }
        case MDB_DATETIME: {
            if (!fissa(8))
                return false;
            const QDateTime d = DataOraJet(mdb_get_double(pagina, inizio));
            valore = d;
            return d.isValid();
        }
        case MDB_TEXT:
            valore = Testo(mdb, reinterpret_cast<const char*>(pagina) + inizio,
                           static_cast<size_t>(dimensione));
            return true;
        case MDB_MEMO: {
            QByteArray byte;
            if (!LeggiLval(mdb, col, inizio, dimensione, byte))
                return false;
            valore = Testo(mdb, byte.constData(), static_cast<size_t>(byte.size()));
            return true;
        }
        case MDB_OLE: {
            QByteArray byte;
            if (!LeggiLval(mdb, col, inizio, dimensione, byte))
                return false;
            valore = byte;
            return true;
        }
        case MDB_BINARY:
            valore = QByteArray(reinterpret_cast<const char*>(pagina) + inizio, dimensione);
            return true;
        case MDB_REPID: {
            if (!fissa(16))
                return false;
            char* testo = mdb_uuid_to_string(pagina, inizio);
            valore = QString::fromUtf8(testo);
            g_free(testo);
            return true;
        }
        default:
            valore = QVariant();
            return true;
    }
}

QString LeggiTabella(MdbHandle* mdb, MdbCatalogEntry* voce, TabellaJet& tabella) {
    tabella.nome = QString::fromUtf8(voce->object_name);
    std::unique_ptr<MdbTableDef, LiberaTabella> t(mdb_read_table(voce));
    if (!t || !mdb_read_columns(t.get()) || t->num_cols == 0 || t->num_cols > MDB_MAX_COLS) {
        return Danneggiato(QStringLiteral("la tabella %1 non si legge").arg(tabella.nome));
    }
    const unsigned colonne = t->num_cols;
    for (unsigned i = 0; i < colonne; ++i) {
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        tabella.colonne.append({QString::fromUtf8(col->name), Tipo(col->col_type)});
    }
    mdb_rewind_table(t.get());
    std::vector<MdbField> campi(colonne);
    while (mdb_fetch_row(t.get())) {
        // mdb_fetch_row has just read row cur_row - 1 of the page in pg_buf; its fields are
        // taken apart again here so that Null, the empty text and a No stay three things.
        int inizio = 0;
        size_t lunghezza = 0;
        if (mdb_find_row(mdb, static_cast<int>(t->cur_row) - 1, &inizio, &lunghezza) != 0) {
            return Danneggiato(QStringLiteral("una riga della tabella %1").arg(tabella.nome));
        }
        const int n = mdb_crack_row(t.get(), inizio & MascheraPosizione, lunghezza, campi.data());
        if (n != static_cast<int>(colonne)) {
            return Danneggiato(QStringLiteral("una riga della tabella %1").arg(tabella.nome));
        }
        QVariantList riga(colonne);
        for (unsigned i = 0; i < colonne; ++i) {
            const int numero = campi[i].colnum;
            if (numero < 0 || numero >= static_cast<int>(colonne)) {
                return Danneggiato(QStringLiteral("una riga della tabella %1").arg(tabella.nome));
            }
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, numero));
            if (!Valore(mdb, col, campi[i], riga[numero])) {
                return Danneggiato(QStringLiteral("il campo %1 della riga %2 della tabella %3")
                                       .arg(QString::fromUtf8(col->name))
                                       .arg(tabella.righe.size() + 1)
                                       .arg(tabella.nome));
            }
        }
        tabella.righe.append(riga);
        if (static_cast<unsigned>(tabella.righe.size()) > t->num_rows) {
            break;
        }
    }
    // The table's definition counts its rows: a page that could not be read shows here.
    if (static_cast<unsigned>(tabella.righe.size()) != t->num_rows) {
        return Danneggiato(QStringLiteral("la tabella %1 dichiara %2 righe, se ne leggono %3")
                               .arg(tabella.nome)
                               .arg(t->num_rows)
                               .arg(tabella.righe.size()));
    }
    return {};
}

}  // namespace

QDateTime DataOraJet(double giorni) {
    // 1/1/100 and 31/12/9999, the engine's bounds.
    if (!std::isfinite(giorni) || giorni < -657435.0 || giorni >= 2958466.0) {
        return {};
    }
    const double interi = std::trunc(giorni);
    const qint64 secondi = std::llround(std::fabs(giorni - interi) * 86400.0);
    const QDate data = QDate(1899, 12, 30).addDays(static_cast<qint64>(interi));
    return QDateTime(data, QTime(0, 0), QTimeZone::utc()).addSecs(secondi);
}

bool FileJet(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray inizio = f.read(20);
    return inizio.size() == 20 && inizio.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (inizio.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
            inizio.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

namespace {
// The name libmdb's fopen() understands. On Windows that takes the ANSI code page: a name that
// does not fit it is given by its short (8.3) form, which is plain ASCII.
QByteArray NomeDiSistema(const QString& percorso) {
#ifdef Q_OS_WIN
    const QString nativo = QDir::toNativeSeparators(percorso);
    std::wstring corto(MAX_PATH, L'\0');
    const std::wstring lungo = nativo.toStdWString();
    DWORD n = GetShortPathNameW(lungo.c_str(), corto.data(), static_cast<DWORD>(corto.size()));
    if (n >= corto.size()) {
        corto.resize(n);
        n = GetShortPathNameW(lungo.c_str(), corto.data(), static_cast<DWORD>(corto.size()));
    }
    if (n > 0 && n < corto.size()) {
        corto.resize(n);
        return QString::fromStdWString(corto).toLocal8Bit();
    }
    return nativo.toLocal8Bit();
#else
    return QFile::encodeName(percorso);
#endif
}

EsitoLetturaJet LeggiQui(const QString& percorso, bool soloElenco) {
    EsitoLetturaJet esito;
    const QFileInfo info(percorso);
    if (!info.exists() || !info.isFile()) {
        esito.errore = QStringLiteral("Il file %1 non esiste.").arg(percorso);
        return esito;
    }
    if (!FileJet(percorso)) {
        esito.errore =
            QStringLiteral("Il file %1 non è un archivio della versione precedente (Jet .mdb).")
                .arg(percorso);
        return esito;
    }
    std::unique_ptr<MdbHandle, ChiudiMdb> mdb(
        mdb_open(NomeDiSistema(info.absoluteFilePath()).constData(), MDB_NOFLAGS));
    if (!mdb) {
        esito.errore = Danneggiato(QStringLiteral("l'intestazione non si legge"));
        return esito;
    }
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
    const qint64 pagina = jet3 ? PaginaJet3 : PaginaJet4;
    if (info.size() < 2 * pagina || info.size() % pagina != 0) {
        esito.errore = Danneggiato(QStringLiteral("il file è tronco"));
        return esito;
    }
    // The texts' code page is fixed here, whatever the environment asks of libmdb: Jet 3 files
    // of the program hold Windows-1252, Jet 4 files UCS-2.
    if (mdb->iconv_in != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(mdb->iconv_in);
    }
    mdb->iconv_in = iconv_open("UTF-8", jet3 ? "WINDOWS-1252" : "UCS-2LE");
    if (mdb->iconv_in == reinterpret_cast<iconv_t>(-1)) {
        esito.errore = QStringLiteral("La conversione dei testi del file non è disponibile.");
        return esito;
    }
    // The catalogue is the table MSysObjects, whose definition (always on page 2) counts its
    // rows: a catalogue cut short by a page that cannot be read would otherwise hide tables.
    MdbCatalogEntry oggetti{};
    oggetti.mdb = mdb.get();
    std::strcpy(oggetti.object_name, "MSysObjects");
    oggetti.object_type = MDB_TABLE;
    oggetti.table_pg = 2;
    std::unique_ptr<MdbTableDef, LiberaTabella> catalogo(mdb_read_table(&oggetti));
    if (!catalogo || !mdb_read_catalog(mdb.get(), MDB_ANY) ||
        mdb->num_catalog != catalogo->num_rows) {
        esito.errore = Danneggiato(QStringLiteral("l'elenco delle tabelle non si legge"));
        return esito;
    }
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* voce = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (voce->object_type != MDB_TABLE || mdb_is_system_table(voce)) {
            continue;
        }
        TabellaJet tabella;
        if (soloElenco) {
            tabella.nome = QString::fromUtf8(voce->object_name);
            esito.tabelle.append(std::move(tabella));
            continue;
        }
        if (const QString errore = LeggiTabella(mdb.get(), voce, tabella); !errore.isEmpty()) {
            esito.tabelle.clear();
            esito.errore = errore;
            return esito;
        }
        esito.tabelle.append(std::move(tabella));
    }
    return esito;
}
}  // namespace

QDataStream& operator<<(QDataStream& s, const EsitoLetturaJet& e) {
    s << e.errore << static_cast<qint64>(e.tabelle.size());
    for (const TabellaJet& t : e.tabelle) {
        s << t.nome << static_cast<qint64>(t.colonne.size());
        for (const ColonnaJet& c : t.colonne) {
            s << c.nome << static_cast<qint32>(c.tipo);
        }
        s << t.righe;
    }
    return s;
}

QDataStream& operator>>(QDataStream& s, EsitoLetturaJet& e) {
    qint64 tabelle = 0;
    s >> e.errore >> tabelle;
    for (qint64 i = 0; i < tabelle && s.status() == QDataStream::Ok; ++i) {
        TabellaJet t;
        qint64 colonne = 0;
        s >> t.nome >> colonne;
        for (qint64 k = 0; k < colonne && s.status() == QDataStream::Ok; ++k) {
            ColonnaJet c;
            qint32 tipo = 0;
            s >> c.nome >> tipo;
            c.tipo = static_cast<TipoJet>(tipo);
            t.colonne.append(c);
        }
        s >> t.righe;
        e.tabelle.append(std::move(t));
    }
    return s;
}

#ifdef Q_OS_UNIX
// libmdb may crash, or loop without end, on some damaged files: it reads in a process of its
// own, which is ended when it takes longer than any sound file could, so that the program always
// gets an answer it can tell the user.
namespace {
EsitoLetturaJet Leggi(const QString& percorso, int limiteMillisecondi, bool soloElenco) {
    const auto fallita = [&](const QString& motivo) {
        EsitoLetturaJet e;
        e.errore = Danneggiato(motivo);
        return e;
    };
    if (limiteMillisecondi <= 0) {
        // 30 s, and 2 s more for every megabyte.
        limiteMillisecondi = 30000 + static_cast<int>(QFileInfo(percorso).size() / 512);
    }
    int tubo[2];
    if (pipe(tubo) != 0) {
        return LeggiQui(percorso, soloElenco);
    }
    const pid_t figlio = fork();
    if (figlio < 0) {
        close(tubo[0]);
        close(tubo[1]);
        return LeggiQui(percorso, soloElenco);
    }
    if (figlio == 0) {
        close(tubo[0]);
        QByteArray dati;
        {
            QDataStream s(&dati, QIODevice::WriteOnly);
            s << LeggiQui(percorso, soloElenco);
        }
        const char* p = dati.constData();
        qsizetype resto = dati.size();
        while (resto > 0) {
            const ssize_t n = write(tubo[1], p, static_cast<size_t>(resto));
            if (n <= 0 && errno != EINTR) {
                _exit(1);
            }
            if (n > 0) {
                p += n;
                resto -= n;
            }
        }
        _exit(0);
    }
    close(tubo[1]);
    QByteArray dati;
    QElapsedTimer tempo;
    tempo.start();
    bool scaduto = false;
    char blocco[65536];
    for (;;) {
        if (tempo.elapsed() > limiteMillisecondi) {
            scaduto = true;
            break;
        }
        pollfd attesa{tubo[0], POLLIN, 0};
        const int pronti = poll(&attesa, 1, 100);
        if (pronti < 0 && errno != EINTR) {
            break;
        }
        if (pronti <= 0) {
            continue;
        }
        const ssize_t n = read(tubo[0], blocco, sizeof blocco);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        dati.append(blocco, n);
    }
    close(tubo[0]);
    if (scaduto) {
        kill(figlio, SIGKILL);
    }
    int stato = 0;
    while (waitpid(figlio, &stato, 0) < 0 && errno == EINTR) {
    }
    if (scaduto) {
        return fallita(QStringLiteral("la lettura non termina"));
    }
    if (!WIFEXITED(stato) || WEXITSTATUS(stato) != 0) {
        return fallita(QStringLiteral("la lettura si è interrotta"));
    }
    EsitoLetturaJet esito;
    QDataStream s(dati);
    s >> esito;
    if (s.status() != QDataStream::Ok) {
        return fallita(QStringLiteral("la lettura si è interrotta"));
    }
    return esito;
}
}  // namespace
#elif defined(Q_OS_WIN)
namespace {
// The argument that makes a program that reads Jet files read one for its parent and exit.
// Then the file, and whether the catalogue alone is wanted.
constexpr wchar_t ArgomentoLettura[] = L"--tarvenna-lettura-jet";
constexpr wchar_t ArgomentoSoloElenco[] = L"elenco";
constexpr wchar_t ArgomentoTutto[] = L"tutto";

// Windows has no fork(): the reading process is this same program started again with the
// argument above and the file's name. It is recognised here, before main() and before any
// window, by every program that reads Jet files (this object comes with LeggiFileJet); the
// answer goes to standard output, which the parent reads through a pipe.
struct LetturaPerIlPadre {
    LetturaPerIlPadre() {
        int n = 0;
        LPWSTR* argomenti = CommandLineToArgvW(GetCommandLineW(), &n);
        if (argomenti == nullptr) {
            return;
        }
        if (n != 4 || std::wcscmp(argomenti[1], ArgomentoLettura) != 0) {
            LocalFree(argomenti);
            return;
        }
        const QString percorso = QString::fromWCharArray(argomenti[2]);
        const bool soloElenco = std::wcscmp(argomenti[3], ArgomentoSoloElenco) == 0;
        LocalFree(argomenti);
        QByteArray dati;
        {
            QDataStream s(&dati, QIODevice::WriteOnly);
            s << LeggiQui(percorso, soloElenco);
        }
        const HANDLE uscita = GetStdHandle(STD_OUTPUT_HANDLE);
        const char* p = dati.constData();
        qsizetype resto = dati.size();
        while (resto > 0) {
            DWORD scritti = 0;
            const DWORD blocco = static_cast<DWORD>(std::min<qsizetype>(resto, 1 << 20));
            if (WriteFile(uscita, p, blocco, &scritti, nullptr) == 0 || scritti == 0) {
                ExitProcess(1);
            }
            p += scritti;
            resto -= scritti;
        }
        ExitProcess(0);
    }
};
const LetturaPerIlPadre letturaPerIlPadre;

QString QuestoProgramma() {
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0) {
            return {};
        }
        if (n < nome.size()) {
            nome.resize(n);
            return QString::fromStdWString(nome);
        }
        nome.resize(nome.size() * 2);
    }
}

// libmdb may crash, or loop without end, on some damaged files: it reads in a process of its
// own, which is ended when it takes longer than any sound file could, so that the program always
// gets an answer it can tell the user.
EsitoLetturaJet Leggi(const QString& percorso, int limiteMillisecondi, bool soloElenco) {
    const auto fallita = [&](const QString& motivo) {
        EsitoLetturaJet e;
        e.errore = Danneggiato(motivo);
        return e;
    };
    if (limiteMillisecondi <= 0) {
        // 30 s, and 2 s more for every megabyte.
        limiteMillisecondi = 30000 + static_cast<int>(QFileInfo(percorso).size() / 512);
    }
    const QString programma = QuestoProgramma();
    if (programma.isEmpty()) {
        return LeggiQui(percorso, soloElenco);
    }
    QProcess figlio;
    figlio.setProgram(programma);
    figlio.setArguments(
        {QString::fromWCharArray(ArgomentoLettura),
         QDir::toNativeSeparators(QFileInfo(percorso).absoluteFilePath()),
         QString::fromWCharArray(soloElenco ? ArgomentoSoloElenco : ArgomentoTutto)});
    figlio.setStandardErrorFile(QProcess::nullDevice());
    figlio.setStandardInputFile(QProcess::nullDevice());
    figlio.start(QIODevice::ReadOnly);
    if (!figlio.waitForStarted()) {
        return LeggiQui(percorso, soloElenco);
    }
    QByteArray dati;
    QElapsedTimer tempo;
    tempo.start();
    bool finito = false;
    while (!finito) {
        const qint64 resto = limiteMillisecondi - tempo.elapsed();
        if (resto <= 0) {
            break;
        }
        finito = figlio.waitForFinished(static_cast<int>(std::min<qint64>(resto, 100)));
        dati += figlio.readAllStandardOutput();
    }
    if (!finito) {
        figlio.kill();
        figlio.waitForFinished();
        return fallita(QStringLiteral("la lettura non termina"));
    }
    dati += figlio.readAllStandardOutput();
    if (figlio.exitStatus() != QProcess::NormalExit || figlio.exitCode() != 0) {
        return fallita(QStringLiteral("la lettura si è interrotta"));
    }
    EsitoLetturaJet esito;
    QDataStream s(dati);
    s >> esito;
    if (s.status() != QDataStream::Ok) {
        return fallita(QStringLiteral("la lettura si è interrotta"));
    }
    return esito;
}
}  // namespace
#else
namespace {
EsitoLetturaJet Leggi(const QString& percorso, int, bool soloElenco) {
    return LeggiQui(percorso, soloElenco);
}
}  // namespace
#endif

EsitoLetturaJet LeggiFileJet(const QString& percorso, int limiteMillisecondi) {
    return Leggi(percorso, limiteMillisecondi, false);
}

EsitoLetturaJet LeggiElencoTabelleJet(const QString& percorso) {
    // The catalogue alone: a few pages, whatever the size of the file.
    constexpr int Limite = 10000;
    return Leggi(percorso, Limite, true);
}
