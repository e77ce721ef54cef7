#include "core/DateImporti.h"

#include <QRegularExpression>
#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Dialoghi.h"

namespace {
// Fills a mask of '#' digits from the right with the digits of the number, as a numeric format
// mask does: "010824" through "##/##/##" gives "1/08/24".
QString ApplicaMaschera(const QString& testo, const QString& maschera) {
    bool ok = false;
    const qlonglong numero = testo.toLongLong(&ok);
    if (!ok || numero < 0) {
        return testo;
    }
    // The conversion to a number has dropped the leading zeros, and the loop stops when the digits
    // run out, so no separator is left in front.
    QString cifre = QString::number(numero);
    QString risultato;
    for (qsizetype i = maschera.size() - 1; i >= 0; --i) {
        if (cifre.isEmpty()) {
            break;
        }
        if (maschera.at(i) == QLatin1Char('#')) {
            risultato.prepend(cifre.back());
            cifre.chop(1);
        } else {
            risultato.prepend(maschera.at(i));
        }
    }
    // Digits left over when the mask is full go in front, as the format does.
    return cifre + risultato;
}

// An empty text gives false here, whereas Cifre below accepts it.
bool SoloCifre(const QString& testo) {
    if (testo.isEmpty()) {
        return false;
    }
    for (const QChar ch : testo) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}
}  // namespace

QDate LeggiData(const QString& testo) {
    static const QRegularExpression forma(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{1,2})(?:\\s*[/.-]\\s*(\\d{1,4}))?\\s*$"));
    const QRegularExpressionMatch m = forma.match(testo);
    if (!m.hasMatch()) {
        return {};
    }
    const int giorno = m.captured(1).toInt();
    const int mese = m.captured(2).toInt();
    // A date typed without a year gets the current one.
    int anno = QDate::currentDate().year();
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
        const QString a = m.captured(3);
        anno = a.toInt();
        // The number of digits decides, not the value. One or two digits below 30 fall in the
        // 2000s and the rest in the 1900s: 29 gives 2029 and 30 gives 1930, while 0024 stays the
        // year 24. Three digits are refused.
        if (a.size() <= 2) {
            anno += anno < 30 ? 2000 : 1900;
        } else if (a.size() == 3) {
            return {};
        }
    }
    // QDate refuses days that do not exist, so 31/04 comes back invalid.
    return QDate(anno, mese, giorno);
}

bool DataValida(const QString& testo) {
    return LeggiData(testo).isValid();
}

QString TestoData(const QDate& data) {
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

qint32 GiornoArchivio(QByteArrayView iso) {
    if (iso.size() != 10) {
        return 0;
    }
    qint32 g = 0;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = iso[i];
        if (c < '0' || c > '9') {
            return 0;
        }
        g = g * 10 + (c - '0');
    }
    return g;
}

QString TestoGiorno(qint32 g) {
    if (g == 0) {
        return {};
    }
    const char c[10] = {
        char('0' + g / 10 % 10),       char('0' + g % 10),           '/',
        char('0' + g / 1000 % 10),     char('0' + g / 100 % 10),     '/',
        char('0' + g / 10000000 % 10), char('0' + g / 1000000 % 10), char('0' + g / 100000 % 10),
        char('0' + g / 10000 % 10)};
    return QString::fromLatin1(c, 10);
}

// Rewrites testo in place as dd/MM/yyyy and returns it too. Six or eight digits without separators
// are split first: 01082024 becomes 1/08/2024 and then 01/08/2024. A text that still cannot be
// read is not cleared; the message appears only if it is not empty and there is a dialog to show
// it.
QString ControllaData(Dialoghi* dialoghi, QString& testo) {
    if (!DataValida(testo) && SoloCifre(testo)) {
        if (testo.size() == 6) {
            testo = ApplicaMaschera(testo, QStringLiteral("##/##/##"));
        } else if (testo.size() == 8) {
            testo = ApplicaMaschera(testo, QStringLiteral("##/##/####"));
        }
    }
    const QDate data = LeggiData(testo);
    if (data.isValid()) {
        testo = TestoData(data);
    } else if (!testo.isEmpty() && dialoghi != nullptr) {
        dialoghi->Messaggio(QStringLiteral("La data non è corretta"), Icona::Errore, Pulsanti::Ok,
                            QStringLiteral("DATA"));
    }
    return testo;
}

namespace {
// LeggiImporto's reading; `fuoriScala` tells when the digits are more than a double holds.
double Leggi(const QString& testo, bool& fuoriScala) {
    fuoriScala = false;
    double segno = 1.0;
    QString tenuto;
    bool virgola = false;
    // Digits are kept, the first comma becomes the decimal point, each minus flips the sign and
    // the rest is dropped, thousands points included: "€ 1.245,80-" gives -1245.8.
    for (const QChar ch : testo) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            tenuto.append(ch);
        } else if (ch == QLatin1Char(',')) {
            if (!virgola) {
                tenuto.append(QLatin1Char('.'));
                virgola = true;
            }
        } else if (ch == QLatin1Char('-')) {
            segno = -segno;
        }
    }
    // A text without digits, such as "abc" or a lone comma, reads as 0.
    if (tenuto.isEmpty() || tenuto == QLatin1String(".")) {
        return 0.0;
    }
    if (tenuto.startsWith(QLatin1Char('.'))) {
        tenuto.prepend(QLatin1Char('0'));
    }
    // Digits beyond what a double holds read as unreadable text, not as an infinite amount
    // that no total or grid could show.
    const double valore = tenuto.toDouble();
    if (!std::isfinite(valore)) {
        fuoriScala = true;
        return 0.0;
    }
    return segno * valore;
}
}  // namespace

// The out-of-range flag is dropped, so the caller cannot tell such an amount from a real 0.
double LeggiImporto(const QString& testo) {
    bool fuoriScala = false;
    return Leggi(testo, fuoriScala);
}

namespace {
// The two refusals are kept apart because MessaggioImportoNonValido words them differently.
enum class EsitoImporto { Valido, NonUnImporto, TroppoGrande };

// True for an empty text as well, so callers that need a digit test for it themselves.
bool Cifre(QStringView testo) {
    return std::all_of(testo.begin(), testo.end(),
                       [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
}

// The integer part with its thousands points: 1-3 digits, then groups of three.
bool Raggruppata(QStringView intera) {
    // "245" and "1.245" pass; "1245", "12.45" and ".245" do not.
    const QList<QStringView> gruppi = intera.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < gruppi.size(); ++i) {
        const bool misura =
            i == 0 ? !gruppi[i].isEmpty() && gruppi[i].size() <= 3 : gruppi[i].size() == 3;
        if (!misura || !Cifre(gruppi[i])) {
            return false;
        }
    }
    return true;
}

// Strict reading, in steps that each rely on the one before: the signs come off, the comma or
// point splits the figure, the groups are checked, and the digits left are counted in cents. An
// empty text is valid and gives 0; on a refusal valore stays 0.
EsitoImporto Analizza(const QString& digitato, double& valore) {
    valore = 0.0;
    QString testo = digitato.trimmed();
    if (testo.isEmpty()) {
        return EsitoImporto::Valido;
    }
    const QChar euro(0x20AC);
    bool negativo = false;
    // "-250", "€ 250", "-€ 250", "€ -250", "250 €": a sign and the euro sign around the figure.
    const auto togliDavanti = [&testo](QChar ch) {
        if (testo.startsWith(ch)) {
            testo = testo.mid(1).trimmed();
            return true;
        }
        return false;
    };
    negativo = togliDavanti(QLatin1Char('-'));
    togliDavanti(euro);
    // The minus may stand on either side of the euro sign but is taken once: in "-€ -250" the
    // second one remains and Cifre refuses it.
    if (!negativo) {
        negativo = togliDavanti(QLatin1Char('-'));
    }
    if (testo.endsWith(euro)) {
        testo.chop(1);
        testo = testo.trimmed();
    }
    if (testo.count(QLatin1Char(',')) > 1) {
        return EsitoImporto::NonUnImporto;
    }
    const qsizetype virgola = testo.indexOf(QLatin1Char(','));
    QString intera = virgola < 0 ? testo : testo.left(virgola);
    QString decimali = virgola < 0 ? QString() : testo.mid(virgola + 1);
    // Without a comma, a single point parts thousands if the groups fit, and decimals otherwise:
    // 1.245 is 1245, while 12.5 and 1245.500 are 12,50 and 1245,50.
    if (virgola < 0 && intera.count(QLatin1Char('.')) == 1) {
        const qsizetype punto = intera.indexOf(QLatin1Char('.'));
        if (!Raggruppata(intera)) {
            decimali = intera.mid(punto + 1);
            intera.truncate(punto);
        }
    }
    if (intera.contains(QLatin1Char('.'))) {
        if (!Raggruppata(intera)) {
            return EsitoImporto::NonUnImporto;
        }
        intera.remove(QLatin1Char('.'));
    }
    // One side may be empty: "12," is 12 and ",5" is 0,50, but a lone comma is refused.
    if (!Cifre(intera) || !Cifre(decimali) || (intera.isEmpty() && decimali.isEmpty())) {
        return EsitoImporto::NonUnImporto;
    }
    // Counted in cents, from the digits as typed: 1,005 is exactly half a cent over 1,00 and
    // goes up, where the nearest double (1,00499...) would go down.
    while (intera.size() > 1 && intera.front() == QLatin1Char('0')) {
        intera.remove(0, 1);
    }
    // Leading zeros are gone by now, so they do not count. Thirteen digits times 100 fit easily in
    // 64 bits; the real limit is ImportoMassimo, tested below.
    if (intera.size() > 13) {
        return EsitoImporto::TroppoGrande;
    }
    // The added zeros guarantee three decimals to look at: "5" becomes "5000", which is 50 cents
    // with a third digit of 0.
    decimali += QStringLiteral("000");
    long long centesimi =
        (intera.isEmpty() ? 0 : intera.toLongLong()) * 100 + QStringView(decimali).left(2).toInt();
    // The third decimal alone decides the rounding: 2,345 gives 235 cents and 2,3449 gives 234.
    if (decimali.at(2) >= QLatin1Char('5')) {
        ++centesimi;
    }
    if (static_cast<double>(centesimi) > ImportoMassimo * 100.0) {
        return EsitoImporto::TroppoGrande;
    }
    valore = static_cast<double>(centesimi) / 100.0;
    // An amount that rounds to zero loses its minus, so -0,004 gives 0 and not a negative zero.
    if (negativo && centesimi != 0) {
        valore = -valore;
    }
    return EsitoImporto::Valido;
}
}  // namespace

std::optional<double> LeggiImportoControllato(const QString& testo) {
    double valore = 0.0;
    if (Analizza(testo, valore) != EsitoImporto::Valido) {
        return std::nullopt;
    }
    return valore;
}

// Analyses the text again to learn which refusal it was. It is for texts LeggiImportoControllato
// has refused: a valid one would get the second sentence.
QString MessaggioImportoNonValido(const QString& campo, const QString& testo) {
    double valore = 0.0;
    if (Analizza(testo, valore) == EsitoImporto::TroppoGrande) {
        return QStringLiteral("%1: importo troppo grande (al massimo %2)")
            .arg(campo, FormattaImporto(ImportoMassimo));
    }
    return QStringLiteral("%1: \u00ab%2\u00bb non è un importo (si scrive per esempio 1.245,80)")
        .arg(campo, testo.trimmed());
}

// Works out what a typed separator becomes and returns the new text with the position after it.
// With the cursor at the end, "12" and a point give "12,". In "1,245" a further separator shows
// that the comma was parting thousands, so typing a comma gives "1.245,".
SeparatoreDigitato DigitaSeparatore(const QString& testo, int posizione, QChar tasto) {
    QString nuovo = testo;
    const qsizetype virgola = nuovo.indexOf(QLatin1Char(','));
    QChar inserito = tasto;
    if (virgola >= 0 && virgola < posizione && posizione - virgola - 1 == 3 &&
        Cifre(QStringView(nuovo).mid(virgola + 1, 3)) && Cifre(QStringView(nuovo).left(virgola))) {
        nuovo[virgola] = QLatin1Char('.');
    } else if (tasto == QLatin1Char('.') && virgola < 0) {
        // Three digits after a thousands point: the next "." parts one more group.
        const qsizetype punto =
            posizione > 0 ? nuovo.lastIndexOf(QLatin1Char('.'), posizione - 1) : -1;
        const bool gruppo =
            punto >= 0 && posizione - punto - 1 == 3 && Cifre(QStringView(nuovo).mid(punto + 1, 3));
        if (!gruppo) {
            inserito = QLatin1Char(',');
        }
    }
    nuovo.insert(posizione, inserito);
    return {nuovo, posizione + 1};
}

// Writes no closing zero: the caller must provide the room, as the QString form below does, and
// use the returned length.
int FormattaImporto(double importo, char* uscita) {
    // Shortest correctly rounded fixed notation, then the Italian groups: this runs for every
    // amount of every row shown or printed, so it allocates nothing.
    if (!std::isfinite(importo)) {
        const QByteArray testo = TestoNonRappresentabile.toLatin1();
        std::memcpy(uscita, testo.constData(), static_cast<std::size_t>(testo.size()));
        return static_cast<int>(testo.size());
    }
    // The largest double has 309 digits before the point, so 400 characters hold it with its two
    // decimals.
    char cifre[400];
    const auto [fine, errore] =
        std::to_chars(cifre, cifre + sizeof cifre, std::fabs(importo), std::chars_format::fixed, 2);
    if (errore != std::errc()) {
        std::memcpy(uscita, "0,00", 4);
        return 4;
    }
    const auto lunghezza = static_cast<int>(fine - cifre);
    const int intere = lunghezza - 3;  // digits before the point
    // Tested on the rounded digits: -0.001 has become 0.00 and must not be shown as -0,00.
    const bool zero = std::all_of(cifre, fine, [](char c) { return c == '0' || c == '.'; });
    const bool negativo = importo < 0 && !zero;

    char* out = uscita;
    if (negativo) {
        *out++ = '-';
    }
    for (int i = 0; i < intere; ++i) {
        // A point goes in when the digits still to write are a multiple of three: for 1245, three
        // are left at i = 1, giving 1.245.
        if (i > 0 && (intere - i) % 3 == 0) {
            *out++ = '.';
        }
        *out++ = cifre[i];
    }
    *out++ = ',';
    *out++ = cifre[intere + 1];
    *out++ = cifre[intere + 2];
    return static_cast<int>(out - uscita);
}

QString FormattaImporto(double importo) {
    char testo[LunghezzaMassimaImporto];
    return QString::fromLatin1(testo, FormattaImporto(importo, testo));
}

QString FormattaTotale(double importo) {
    // Banker's rounding to the cent, as the totals have always been rounded.
    const int modo = std::fegetround();
    // nearbyint follows the thread's rounding mode, so the mode is set for this step and then put
    // back. Halves go to the even cent: 0.125 is 12.5 cents and gives 0,12, while 0.375 is 37.5
    // and gives 0,38.
    std::fesetround(FE_TONEAREST);
    // Beyond about 1e306 the cents would overflow; so large a number has no cents to round.
    const double centesimi = importo * 100.0;
    const double arrotondato =
        std::isfinite(centesimi) ? std::nearbyint(centesimi) / 100.0 : importo;
    std::fesetround(modo);
    if (!std::isfinite(arrotondato)) {
        return QStringLiteral("€ ") + TestoNonRappresentabile;
    }
    // The sign is written apart so that it precedes the euro sign, as in "-€ 5,00". A total
    // rounded to negative zero is not below 0 and gets none.
    const QString valore = FormattaImporto(std::fabs(arrotondato));
    return (arrotondato < 0 ? QStringLiteral("-€ ") : QStringLiteral("€ ")) + valore;
}

// Each total goes through its shown text and back, so the balance agrees with the two figures the
// user sees. With 10.125 and 3.375 they are 10,12 and 3,38, and the balance is 6,74, where the raw
// difference would show 6,75.
QString FormattaSaldo(double incassi, double pagamenti) {
    // A total that is no number gives no balance either (it would read as 0).
    const double saldo =
        std::isfinite(incassi) && std::isfinite(pagamenti)
            ? LeggiImporto(FormattaTotale(incassi)) - LeggiImporto(FormattaTotale(pagamenti))
            : std::numeric_limits<double>::quiet_NaN();
    // Here the minus follows the euro sign, "€ -5,00", unlike in FormattaTotale.
    return QStringLiteral("€ ") + FormattaImporto(saldo);
}

// Takes the full Italian name in upper or lower case and gives 1 to 12, or 0 for other texts:
// "Marzo" gives 3 and "mar" gives 0.
int NumeroMese(const QString& nome) {
    static const char* const mesi[] = {"gennaio",   "febbraio", "marzo",    "aprile",
                                       "maggio",    "giugno",   "luglio",   "agosto",
                                       "settembre", "ottobre",  "novembre", "dicembre"};
    const QString minuscolo = nome.toLower();
    for (int i = 0; i < 12; ++i) {
        if (minuscolo == QLatin1String(mesi[i])) {
            return i + 1;
        }
    }
    return 0;
}
