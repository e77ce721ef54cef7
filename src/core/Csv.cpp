/*
 * Writes and reads semicolon-separated records as UTF-8 bytes, and marks texts that a spreadsheet
 * would compute as formulas. Record joins the fields quoted by Campo; Lettore walks the bytes
 * once, keeping its position and line number between calls to Prossimo. Neither side applies
 * Neutralizza or Ripristina, so the caller pairs them around writing and reading. A quoting error
 * stops the reader for good, while an overlong record is refused alone.
 */
#include "core/Csv.h"

namespace csv {

QByteArray Campo(const QString& testo) {
    QByteArray byte = testo.toUtf8();
    const bool virgolette = byte.contains(Separatore) || byte.contains('"') ||
                            byte.contains('\n') || byte.contains('\r');
    if (!virgolette) {
        return byte;
    }
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    byte.replace("\"", "\"\"");
    return '"' + byte + '"';
}

QByteArray Record(const QStringList& campi) {
    QByteArray r;
    for (qsizetype i = 0; i < campi.size(); ++i) {
        if (i > 0) {
            r += Separatore;
        }
        r += Campo(campi.at(i));
    }
    r += "\r\n";
    return r;
}

bool SembraFormula(const QString& testo) {
    if (testo.isEmpty()) {
        return false;
    }
    // A tab or carriage return in front is dropped by some programs before they look.
    qsizetype i = 0;
    while (i < testo.size() &&
           (testo.at(i) == QLatin1Char('\t') || testo.at(i) == QLatin1Char('\r'))) {
        ++i;
    }
    // A text of nothing but tabs and carriage returns counts as a formula; returning here also
    // keeps at(i) below within the text.
    if (i > 0 && i == testo.size()) {
        return true;
    }
    const QChar c = testo.at(i);
    // A leading tab or carriage return is enough by itself, whatever character follows it.
    return i > 0 || c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('@');
}

QString Neutralizza(const QString& testo) {
    return SembraFormula(testo) ? QLatin1Char('\'') + testo : testo;
}

QString Ripristina(const QString& testo) {
    // The apostrophe goes only when the rest looks like a formula: '=A1 becomes =A1, while 'abc
    // keeps its own.
    if (testo.size() > 1 && testo.at(0) == QLatin1Char('\'') && SembraFormula(testo.mid(1))) {
        return testo.mid(1);
    }
    return testo;
}

Lettore::Lettore(QByteArray dati, qsizetype massimoRecord)
    : dati_(std::move(dati)), massimo_(massimoRecord) {
    if (dati_.startsWith(Bom)) {
        pos_ = Bom.size();
    }
}

bool Lettore::Prossimo(QStringList& campi, int& linea, QString& erroreRecord) {
    campi.clear();
    erroreRecord.clear();
    // A line end that closes the file leaves nothing to read, so it adds no empty record after the
    // last one.
    if (!errore_.isEmpty() || pos_ >= dati_.size()) {
        return false;
    }
    linea = linea_;
    const qsizetype inizio = pos_;
    QByteArray campo;
    bool tra = false;         // inside a quoted field
    bool citato = false;      // the field began with a quote
    bool dopoChiusa = false;  // a quoted field has ended; only a separator or line end may follow
    bool troppoLungo = false;
    const auto fine = [&] {
        if (troppoLungo) {
            campi.clear();
            erroreRecord = QStringLiteral("riga troppo lunga (più di %1 byte)").arg(massimo_);
        } else {
            campi << QString::fromUtf8(campo);
        }
        return true;
    };
    // Since errore_ stays set, later calls return false at once.
    const auto fallisci = [&](const QString& motivo) {
        errore_ = motivo;
        lineaErrore_ = linea_;
        campi.clear();
        return false;
    };
    while (pos_ < dati_.size()) {
        // A record past the bound is read to its end without being kept, and refused alone.
        if (!troppoLungo && pos_ - inizio > massimo_) {
            troppoLungo = true;
            campi.clear();
        }
        // Quotes are still followed while the text is dropped, so a line end inside them does not
        // end the overlong record.
        if (troppoLungo) {
            campo.clear();
        }
        const char c = dati_.at(pos_++);
        if (tra) {
            if (c == '"') {
                if (pos_ < dati_.size() && dati_.at(pos_) == '"') {
                    campo += '"';
                    ++pos_;
                } else {
                    tra = false;
                    dopoChiusa = true;
                }
            } else {
                if (c == '\n') {
                    ++linea_;
                }
                campo += c;
            }
            continue;
        }
        if (c == Separatore) {
            if (!troppoLungo) {
                campi << QString::fromUtf8(campo);
            }
            campo.clear();
            citato = false;
            dopoChiusa = false;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF, a lone CR and a lone LF each end the record and count as one line.
            if (c == '\r' && pos_ < dati_.size() && dati_.at(pos_) == '\n') {
                ++pos_;
            }
            ++linea_;
            return fine();
        }
        if (dopoChiusa) {
            return fallisci(QStringLiteral("testo dopo le virgolette di chiusura"));
        }
        if (c == '"' && campo.isEmpty() && !citato) {
            tra = true;
            citato = true;
            continue;
        }
        campo += c;
    }
    if (tra) {
        return fallisci(QStringLiteral("virgolette aperte e mai chiuse"));
    }
    // The last record may lack its line end.
    return fine();
}

}  // namespace csv
