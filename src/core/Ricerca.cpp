/*
 * Brings texts to one form for comparing. The QString version does the full normalisation; the
 * UTF-8 one copies leading ASCII itself and hands it the rest, and the word splitter runs a whole
 * query through it first.
 */
#include "core/Ricerca.h"

QString NormalizzaRicerca(const QString& testo) {
    // Compatibility decomposition also splits ligatures and superscripts into their letters; the
    // combining marks it leaves after each letter are then dropped.
    const QString scomposto = testo.normalized(QString::NormalizationForm_KD);
    QString risultato;
    risultato.reserve(scomposto.size());
    for (const QChar ch : scomposto) {
        switch (ch.category()) {
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
                continue;
            default:
                break;
        }
        const char16_t u = ch.unicode();
        if (u == 0x2018 || u == 0x2019 || u == 0x02BC || u == 0x00B4 || u == 0x0060) {
            risultato += QLatin1Char('\'');
        } else if (ch.isSpace()) {
            risultato += QLatin1Char(' ');
        } else {
            risultato += ch;
        }
    }
    return risultato.toCaseFolded();
}

void NormalizzaRicercaUtf8(std::string_view testo, std::string& destinazione) {
    std::size_t i = 0;
    for (; i < testo.size(); ++i) {
        const auto c = static_cast<unsigned char>(testo[i]);
        // A backtick is ASCII but has to become an apostrophe, so it ends the byte copy too.
        if (c >= 0x80 || c == '`') {
            break;
        }
        destinazione += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    // For "Caffè" the loop has appended "caff"; only "è" goes through a QString.
    if (i < testo.size()) {
        const QString resto =
            QString::fromUtf8(testo.data() + i, static_cast<qsizetype>(testo.size() - i));
        destinazione += NormalizzaRicerca(resto).toStdString();
    }
}

// Normalising before the split lets repeats be seen across case and accents: "Caffè caffe" gives
// one word. A text of blanks gives an empty list.
QStringList ParoleRicerca(const QString& testo) {
    QStringList parole;
    for (const QString& parola :
         NormalizzaRicerca(testo).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!parole.contains(parola)) {
            parole << parola;
        }
    }
    return parole;
}
