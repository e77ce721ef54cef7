/*
 * Reads one sheet of an Office Open XML workbook back from its zip, so that tests can check what
 * was written, and can replace a part inside such a zip. LeggiFoglio loads the parts through
 * PartiZip, then follows the package relations from the root to the workbook and from there to the
 * sheet, the styles and the shared strings. Styles and strings are loaded before the cells,
 * because cells refer to them by index. The first problem found is put in errore and ends the
 * reading, so the other fields may then be only partly filled.
 */
#include "support/CartellaDiLavoro.h"

#include <zip.h>

#include <QFile>
#include <QRegularExpression>
#include <pugixml.hpp>

namespace {

// Decodes the _xHHHH_ escapes that stand for single UTF-16 units: "a_x0041_b" gives "aAb". Matches
// don't overlap, so an escaped underscore protects what follows it: in "_x005F_x000D_" the first
// escape uses up its closing underscore, "x000D_" no longer matches, and the result is the literal
// "_x000D_".
QString Decodifica(const QString& testo) {
    static const QRegularExpression fuga(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString r;
    qsizetype da = 0;
    for (auto it = fuga.globalMatch(testo); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r += testo.mid(da, m.capturedStart() - da);
        r += QChar(static_cast<char16_t>(m.captured(1).toUInt(nullptr, 16)));
        da = m.capturedEnd();
    }
    return r + testo.mid(da);
}

// Joins the text of a string item, which is either held directly in "t" or split into formatted
// "r" runs with a "t" each. Other children, such as phonetic hints, are left out.
QString TestoRicco(pugi::xml_node is) {
    QString r;
    for (pugi::xml_node parte : is.children()) {
        if (std::string_view(parte.name()) == "t") {
            r += QString::fromUtf8(parte.child_value());
        } else if (std::string_view(parte.name()) == "r") {
            r += QString::fromUtf8(parte.child("t").child_value());
        }
    }
    return Decodifica(r);
}

// False both when the part is absent and when it isn't well-formed XML. load_buffer keeps its own
// copy, so dati may go away while doc stays in use. parse_ws_pcdata keeps text made only of
// blanks, which pugixml drops by default: a cell holding " " would otherwise read as empty.
bool Carica(const QMap<QString, QByteArray>& parti, const QString& nome, pugi::xml_document& doc) {
    const QByteArray dati = parti.value(nome);
    return parti.contains(nome) &&
           doc.load_buffer(dati.constData(), static_cast<size_t>(dati.size()),
                           pugi::parse_default | pugi::parse_ws_pcdata);
}

// A target starting with a slash counts from the package root, and the slash goes because zip
// entry names have none. Any other target is relative to the folder, given with its final slash.
QString Risolvi(const QString& cartella, const QString& destinazione) {
    if (destinazione.startsWith(QLatin1Char('/'))) {
        return destinazione.mid(1);
    }
    return cartella + destinazione;
}

// Letters count in base 26 with no zero digit: Z is 26 and AA is 27. For "AB12", A gives 1, B
// gives 1 * 26 + 2 = 28, and the row is 12. An empty reference gives 0 and 0, which no real cell
// has.
void LeggiRif(const QString& ref, int& colonna, int& riga) {
    colonna = 0;
    riga = 0;
    for (const QChar ch : ref) {
        if (ch.isUpper()) {
            colonna = colonna * 26 + (ch.unicode() - 'A' + 1);
        } else if (ch.isDigit()) {
            riga = riga * 10 + ch.digitValue();
        }
    }
}

}  // namespace

QMap<QString, QByteArray> PartiZip(const QString& percorso) {
    QMap<QString, QByteArray> parti;
    int codice = 0;
    // ZIP_CHECKCONS adds consistency checks on the zip's structure, so a damaged file is refused
    // here instead of being read in part.
    zip_t* z =
        zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codice);
    if (z == nullptr) {
        return parti;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        QByteArray dati(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t letti = f ? zip_fread(f, dati.data(), st.size) : -1;
        if (f) {
            zip_fclose(f);
        }
        // One unreadable or short entry voids the whole result, so callers need to test only for
        // an empty map.
        if (letti != static_cast<zip_int64_t>(st.size)) {
            zip_discard(z);
            return {};
        }
        parti.insert(QString::fromUtf8(st.name), dati);
    }
    zip_discard(z);
    return parti;
}

FoglioLetto LeggiFoglio(const QString& percorso, const QString& nome) {
    FoglioLetto f;
    const QMap<QString, QByteArray> parti = PartiZip(percorso);
    if (parti.isEmpty()) {
        f.errore = QStringLiteral("non è uno zip leggibile");
        return f;
    }
    pugi::xml_document tipi, rels, cartella, relsCartella, stili, condivise, foglio;
    if (!Carica(parti, QStringLiteral("[Content_Types].xml"), tipi)) {
        f.errore = QStringLiteral("manca [Content_Types].xml");
        return f;
    }
    QString parteCartella;
    if (Carica(parti, QStringLiteral("_rels/.rels"), rels)) {
        for (pugi::xml_node r : rels.document_element().children("Relationship")) {
            if (QString::fromUtf8(r.attribute("Type").value()).endsWith(u"/officeDocument")) {
                parteCartella = Risolvi({}, QString::fromUtf8(r.attribute("Target").value()));
            }
        }
    }
    if (!Carica(parti, parteCartella, cartella)) {
        f.errore = QStringLiteral("manca la cartella di lavoro");
        return f;
    }
    // For "xl/workbook.xml" the base is "xl/" and the relations part is
    // "xl/_rels/workbook.xml.rels". Without a slash lastIndexOf gives -1, so the base is empty.
    const QString base = parteCartella.left(parteCartella.lastIndexOf(QLatin1Char('/')) + 1);
    QString id;
    // The workbook links a sheet's name only to a relation id; the part that holds the sheet is
    // found by that id below.
    for (pugi::xml_node s : cartella.document_element().child("sheets").children("sheet")) {
        if (QString::fromUtf8(s.attribute("name").value()) == nome) {
            id = QString::fromUtf8(s.attribute("r:id").value());
        }
    }
    QString parteFoglio, parteStili, parteCondivise;
    if (Carica(parti, base + QStringLiteral("_rels/") + parteCartella.mid(base.size()) + ".rels",
               relsCartella)) {
        for (pugi::xml_node r : relsCartella.document_element().children("Relationship")) {
            const QString tipo = QString::fromUtf8(r.attribute("Type").value());
            const QString dest = Risolvi(base, QString::fromUtf8(r.attribute("Target").value()));
            if (QString::fromUtf8(r.attribute("Id").value()) == id) {
                parteFoglio = dest;
            } else if (tipo.endsWith(u"/styles")) {
                parteStili = dest;
            } else if (tipo.endsWith(u"/sharedStrings")) {
                parteCondivise = dest;
            }
        }
    }
    if (id.isEmpty() || !Carica(parti, parteFoglio, foglio)) {
        f.errore = QStringLiteral("manca il foglio %1").arg(nome);
        return f;
    }
    // Styles: each cell style's number format.
    QMap<int, QString> formati{{0, QStringLiteral("General")},
                               {4, QStringLiteral("#,##0.00")},
                               {14, QStringLiteral("mm-dd-yy")},
                               {49, QStringLiteral("@")}};
    QList<QString> formatoStile;
    if (Carica(parti, parteStili, stili)) {
        const pugi::xml_node radice = stili.document_element();
        for (pugi::xml_node n : radice.child("numFmts").children("numFmt")) {
            formati.insert(n.attribute("numFmtId").as_int(),
                           QString::fromUtf8(n.attribute("formatCode").value()));
        }
        for (pugi::xml_node xf : radice.child("cellXfs").children("xf")) {
            formatoStile << formati.value(xf.attribute("numFmtId").as_int(), QStringLiteral("?"));
        }
    }
    // A style index past the end of the list reads as General, which also covers a workbook with
    // no styles part.
    const auto formato = [&](int stile) {
        return stile < formatoStile.size() ? formatoStile.at(stile) : QStringLiteral("General");
    };
    QStringList condivisi;
    if (Carica(parti, parteCondivise, condivise)) {
        for (pugi::xml_node si : condivise.document_element().children("si")) {
            condivisi << TestoRicco(si);
        }
    }

    const pugi::xml_node radice = foglio.document_element();
    f.dimensione = QString::fromUtf8(radice.child("dimension").attribute("ref").value());
    const pugi::xml_node pane = radice.child("sheetViews").child("sheetView").child("pane");
    if (std::string_view(pane.attribute("state").value()) == "frozen") {
        f.cellaInAltoASinistra = QString::fromUtf8(pane.attribute("topLeftCell").value());
    }
    for (pugi::xml_node col : radice.child("cols").children("col")) {
        // One col element covers a range: min 2 and max 4 set the format of columns 2, 3 and 4.
        for (int k = col.attribute("min").as_int(); k <= col.attribute("max").as_int(); ++k) {
            f.formatoColonna.insert(k, formato(col.attribute("style").as_int()));
        }
    }
    int rigaPrima = 0;
    for (pugi::xml_node riga : radice.child("sheetData").children("row")) {
        const int numero = riga.attribute("r").as_int();
        // Row numbers must strictly increase, so a repeated row is an error too, and so is a row
        // without a number, which reads as 0.
        if (numero <= rigaPrima) {
            f.errore = QStringLiteral("riga %1 fuori ordine").arg(numero);
            return f;
        }
        rigaPrima = numero;
        f.ultimaRiga = numero;
        int colonnaPrima = 0;
        for (pugi::xml_node c : riga.children("c")) {
            const QString ref = QString::fromUtf8(c.attribute("r").value());
            int colonna = 0;
            int r = 0;
            LeggiRif(ref, colonna, r);
            // The reference must name the row that contains it, and columns must strictly
            // increase, which also rules out duplicate cells.
            if (r != numero || colonna <= colonnaPrima) {
                f.errore =
                    QStringLiteral("cella %1 fuori posto nella riga %2").arg(ref).arg(numero);
                return f;
            }
            colonnaPrima = colonna;
            CellaLetta cella;
            cella.stile = c.attribute("s").as_int();
            cella.formato = formato(cella.stile);
            const std::string_view t = c.attribute("t").value();
            // The formula is tested before the type, since a formula cell may also carry a type
            // for its cached result. Only the formula's text is kept.
            if (c.child("f")) {
                cella.tipo = CellaLetta::Tipo::Formula;
                cella.testo = QString::fromUtf8(c.child("f").child_value());
            } else if (t == "inlineStr") {
                cella.tipo = CellaLetta::Tipo::Testo;
                cella.testo = TestoRicco(c.child("is"));
            } else if (t == "s") {
                cella.tipo = CellaLetta::Tipo::Testo;
                // Here "v" holds an index into the shared strings, not text. An index out of range
                // gives an empty string.
                cella.testo = condivisi.value(QString::fromUtf8(c.child_value("v")).toInt());
            } else if (t == "str") {
                cella.tipo = CellaLetta::Tipo::Testo;
                cella.testo = QString::fromUtf8(c.child_value("v"));
            } else if (t.empty() || t == "n") {
                // A cell with no type is a number. testo keeps the digits as written in the file,
                // next to the parsed numero.
                if (!c.child("v")) {
                    continue;  // a styled empty cell
                }
                cella.testo = QString::fromUtf8(c.child_value("v"));
                bool ok = false;
                cella.numero = cella.testo.toDouble(&ok);
                if (!ok) {
                    f.errore = QStringLiteral("numero non valido in %1: %2").arg(ref, cella.testo);
                    return f;
                }
            } else {
                f.errore =
                    QStringLiteral("tipo %1 inatteso in %2")
                        .arg(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())), ref);
                return f;
            }
            f.celle.insert(ref, cella);
        }
    }
    return f;
}

// Replaces the named part, or adds it if the zip has none by that name. The zip itself must
// already exist, as no flag asks for its creation.
bool SostituisciParte(const QString& percorso, const QString& nome, const QByteArray& dati) {
    int codice = 0;
    zip_t* z = zip_open(QFile::encodeName(percorso).constData(), 0, &codice);
    if (z == nullptr) {
        return false;
    }
    // libzip reads the buffer at zip_close: it must outlive this call's source.
    const QByteArray copia = dati;
    zip_source_t* s =
        zip_source_buffer(z, copia.constData(), static_cast<zip_uint64_t>(copia.size()), 0);
    const QByteArray n = nome.toUtf8();
    if (s == nullptr ||
        zip_file_add(z, n.constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // The zip takes ownership of the source only when the add succeeds, so after a failure it
        // must be freed here.
        zip_source_free(s);
        zip_discard(z);
        return false;
    }
    // Changes are written to disk only by zip_close, so its result decides whether the replacement
    // took place.
    return zip_close(z) == 0;
}
