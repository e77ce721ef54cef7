/*
 * Reads and writes single keys of an INI file by treating it as a list of lines. Both directions
 * load the whole file through LeggiRighe, which decodes Windows-1252 and strips line ends, and
 * find their place with Sezione and StessaChiave, so they agree on which line holds a key. Writing
 * changes or adds one line, then encodes and saves the entire file again, leaving the text of the
 * other lines as it was.
 */
#include "archive/FileIni.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "core/Salvataggio.h"

namespace {
// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the holes map to themselves.
constexpr char16_t alto1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80-0x9F equal their Unicode value; those inside go through the table, so 0x80
// becomes U+20AC.
QString Da1252(const QByteArray& byte) {
    QString testo;
    testo.reserve(byte.size());
    for (const char c : byte) {
        const auto b = static_cast<unsigned char>(c);
        testo.append(b >= 0x80 && b < 0xA0 ? QChar(alto1252[b - 0x80]) : QChar(b));
    }
    return testo;
}

// A character the code page lacks becomes '?', and one stored as a surrogate pair becomes two.
QByteArray A1252(const QString& testo) {
    QByteArray byte;
    byte.reserve(testo.size());
    for (const QChar ch : testo) {
        const char16_t u = ch.unicode();
        char c = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            c = static_cast<char>(u);
        } else {
            // Reverse lookup by position: U+2019 sits at index 18, giving 0x80 + 18 = 0x92.
            for (int i = 0; i < 32; ++i) {
                if (alto1252[i] == u) {
                    c = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        byte.append(c);
    }
    return byte;
}

// `esiste` really means "opened": it is false both for a missing file and for one that cannot be
// read, which the writer has to tell apart.
QStringList LeggiRighe(const QString& file, bool* esiste) {
    QFile f(file);
    *esiste = f.open(QIODevice::ReadOnly);
    if (!*esiste) {
        return {};
    }
    QStringList righe = Da1252(f.readAll()).split(QLatin1Char('\n'));
    for (QString& r : righe) {
        if (r.endsWith(QLatin1Char('\r'))) {
            r.chop(1);
        }
    }
    // A closing line end leaves one empty piece after the split; dropping just that one keeps real
    // blank lines and stops the file growing at each save.
    if (!righe.isEmpty() && righe.back().isEmpty()) {
        righe.removeLast();
    }
    return righe;
}

// The name of the section a line opens, or a null text when it opens none.
QString Sezione(const QString& riga) {
    const QString t = riga.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return {};
    }
    const qsizetype fine = t.indexOf(QLatin1Char(']'));
    // For "[Dati]" the bracket is at 5 and four characters are taken; without a closing bracket
    // the rest of the line is the name.
    const QString nome = t.mid(1, fine < 0 ? -1 : fine - 1).trimmed();
    // "[]" must give an empty but not null text, or it would not count as a section and would not
    // end the one before it.
    return nome.isNull() ? QStringLiteral("") : nome;
}

bool StessaChiave(const QString& riga, const QString& chiave) {
    // Only the first '=' separates, and a line without one matches no key.
    const qsizetype uguale = riga.indexOf(QLatin1Char('='));
    return uguale >= 0 &&
           riga.left(uguale).trimmed().compare(chiave.trimmed(), Qt::CaseInsensitive) == 0;
}
}  // namespace

EsitoSalvataggio ScriviFileIni(const QString& file, const QString& sezione, const QString& chiave,
                               const QString& valore) {
    bool letto = false;
    QStringList righe = LeggiRighe(file, &letto);
    // A file that is there but cannot be read is never replaced by one holding this key alone.
    if (!letto && QFileInfo::exists(file)) {
        return EsitoSalvataggio::Fallito(QStringLiteral("il file non può essere letto"));
    }
    const QString nuova = chiave.trimmed() + QLatin1Char('=') + valore;

    qsizetype inizio = -1;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const QString s = Sezione(righe.at(i));
        if (!s.isNull() && s.compare(sezione.trimmed(), Qt::CaseInsensitive) == 0) {
            inizio = i;
            break;
        }
    }
    if (inizio < 0) {
        righe << QLatin1Char('[') + sezione.trimmed() + QLatin1Char(']') << nuova;
    } else {
        qsizetype fine = inizio + 1;
        while (fine < righe.size() && Sezione(righe.at(fine)).isNull()) {
            ++fine;
        }
        qsizetype trovata = -1;
        // Starting from the header puts the key right below it in an empty section. Otherwise it
        // follows the last filled line, before any blank ones: with "[A]", "x=1", "", "[B]" it is
        // inserted at index 2.
        qsizetype ultimaPiena = inizio;
        for (qsizetype i = inizio + 1; i < fine; ++i) {
            if (!righe.at(i).trimmed().isEmpty()) {
                ultimaPiena = i;
            }
            // Only the first of several equal keys is replaced, the same one the reader returns.
            if (trovata < 0 && StessaChiave(righe.at(i), chiave)) {
                trovata = i;
            }
        }
        if (trovata >= 0) {
            righe[trovata] = nuova;
        } else {
            righe.insert(ultimaPiena + 1, nuova);
        }
    }

    return SalvaFile(file, A1252(righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

QString LeggiFileIni(const QString& file, const QString& sezione, const QString& chiave) {
    bool esiste = false;
    const QStringList righe = LeggiRighe(file, &esiste);
    // Only the first section of that name is read, as the system's reader does; the writer
    // above changes that one too.
    bool dentro = false;
    for (const QString& riga : righe) {
        const QString s = Sezione(riga);
        if (!s.isNull()) {
            if (dentro) {
                break;
            }
            dentro = s.compare(sezione.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (dentro && StessaChiave(riga, chiave)) {
            // Trimming comes before the quotes are dropped, so spaces inside quotes survive; later
            // '=' signs belong to the value.
            QString valore = riga.mid(riga.indexOf(QLatin1Char('=')) + 1).trimmed();
            // The profile reader drops one pair of quotes around the whole value.
            if (valore.size() >= 2 &&
                ((valore.startsWith(QLatin1Char('"')) && valore.endsWith(QLatin1Char('"'))) ||
                 (valore.startsWith(QLatin1Char('\'')) && valore.endsWith(QLatin1Char('\''))))) {
                valore = valore.mid(1, valore.size() - 2);
            }
            return valore.left(255);
        }
    }
    return {};
}

// Each byte has its own character, so decoding and then encoding gives the same bytes back.
QString DaWindows1252(const QByteArray& byte) {
    return Da1252(byte);
}

QByteArray AWindows1252(const QString& testo) {
    return A1252(testo);
}
