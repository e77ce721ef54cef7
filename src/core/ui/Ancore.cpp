/*
 * Moves and resizes controls as their parents change size. Registering a control records its
 * geometry and its parent's size at that moment, so it has to happen while the form still has its
 * design size. Each later pass works out the new places from those records, with rows first
 * sharing out their parent's extra width.
 */
#include "core/ui/Ancore.h"

#include <QWidget>
#include <algorithm>
#include <numeric>

std::vector<int> Ripartisci(int extra, const std::vector<int>& pesi) {
    std::vector<int> parti(pesi.size(), 0);
    const long long totale = std::accumulate(pesi.begin(), pesi.end(), 0LL);
    if (totale <= 0 || extra <= 0) {
        return parti;
    }
    int dato = 0;
    for (size_t i = 0; i < pesi.size(); ++i) {
        // Each share is rounded down, in long long so the product cannot overflow: 10 pixels by
        // weights 1 and 2 give 3 and 6.
        parti[i] = static_cast<int>(static_cast<long long>(extra) * pesi[i] / totale);
        dato += parti[i];
    }
    // The pixels lost to rounding go one each to the first weights above 0, here making 4 and 6.
    for (size_t i = 0; dato < extra; i = (i + 1) % pesi.size()) {
        if (pesi[i] > 0) {
            ++parti[i];
            ++dato;
        }
    }
    return parti;
}

Ancore::Ancore(QWidget* finestra) : QObject(finestra) {}

Ancore::Voce Ancore::NuovaVoce(QWidget* controllo, int lati) const {
    return Voce{controllo, controllo->geometry(), controllo->parentWidget()->size(), lati};
}

void Ancore::Ancora(QWidget* controllo, int lati) {
    voci_.push_back(NuovaVoce(controllo, lati));
}

// Rows keep indices into `voci_`, since pointers would not survive its growth. `colonne` needs at
// least one control: Applica looks at the first.
void Ancore::Riga(std::vector<Colonna> colonne, int limitePrima, int lati) {
    RigaCollegata riga{{}, std::move(colonne), limitePrima};
    for (const Colonna& c : riga.colonne) {
        riga.voci.push_back(voci_.size());
        voci_.push_back(
            NuovaVoce(c.controllo, (lati & Basso) ? Basso | Sinistra : Alto | Sinistra));
    }
    righe_.push_back(std::move(riga));
}

void Ancore::DistribuisciRiga(RigaCollegata& riga, int extra) {
    const size_t n = riga.colonne.size();
    std::vector<int> prima(n), poi(n);
    for (size_t i = 0; i < n; ++i) {
        prima[i] = riga.colonne[i].prima;
        poi[i] = riga.colonne[i].poi;
    }
    // With a limit of 100, 150 extra pixels split into 100 by `prima` and 50 by `poi`; a parent
    // narrower than on the form gives 0 to both.
    const int primaParte = std::clamp(extra, 0, riga.limitePrima);
    const std::vector<int> a = Ripartisci(primaParte, prima);
    const std::vector<int> b = Ripartisci(std::max(0, extra - primaParte), poi);
    int spostamento = 0;
    for (size_t i = 0; i < n; ++i) {
        Voce& v = voci_[riga.voci[i]];
        v.spostamento = spostamento;
        v.crescita = a[i] + b[i];
        spostamento += v.crescita;
    }
}

void Ancore::Applica() {
    // In the order named, parents first: a child reads the size its parent has just been given.
    for (size_t i = 0; i < voci_.size(); ++i) {
        // A row is shared out when its first control comes up, before any of its entries is
        // placed.
        for (RigaCollegata& riga : righe_) {
            if (riga.voci.front() == i) {
                const Voce& primo = voci_[i];
                DistribuisciRiga(riga,
                                 primo.controllo->parentWidget()->width() - primo.genitore.width());
            }
        }
        const Voce& v = voci_[i];
        const QSize genitore = v.controllo->parentWidget()->size();
        const int dx = genitore.width() - v.genitore.width();
        const int dy = genitore.height() - v.genitore.height();
        // Starting from the form's place, not the present one, keeps repeated resizes from adding
        // up.
        QRect r = v.progetto;
        r.translate(v.spostamento, 0);
        r.setWidth(r.width() + v.crescita);
        if (v.lati & Destra) {
            if (v.lati & Sinistra) {
                r.setWidth(r.width() + dx);
            } else {
                r.translate(dx, 0);
            }
        }
        if (v.lati & Basso) {
            if (v.lati & Alto) {
                r.setHeight(r.height() + dy);
            } else {
                r.translate(0, dy);
            }
        }
        if (v.controllo->geometry() != r) {
            v.controllo->setGeometry(r);
        }
    }
}
