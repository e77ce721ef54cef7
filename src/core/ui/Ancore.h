#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

// A window whose controls stand at fixed places (the form's) and that may still be enlarged:
// each control keeps its distance from the sides of its parent it is anchored to, and one
// anchored to both sides of a direction grows with its parent. A control not named here stays
// where the form put it, by its parent's top left corner. At the form's own size nothing moves.
class Ancore : public QObject {
  public:
    enum Lato { Sinistra = 1, Destra = 2, Alto = 4, Basso = 8 };

    // For the controls of `finestra`, whose present size is the form's; the window calls
    // Applica when it is resized.
    explicit Ancore(QWidget* finestra);

    // `lati`: the sides, of Lato, the control keeps its distance from. Parents are named
    // before their children.
    void Ancora(QWidget* controllo, int lati);

    // A row of controls side by side in one parent, anchored at its top (or its bottom with
    // `lati` Basso) and taking the parent's extra width among themselves: first the ones with a
    // weight in `prima`, by weight, until they have grown by `limitePrima` pixels in all; the
    // rest by the weights in `poi`. The controls after a grown one move right by its growth.
    struct Colonna {
        QWidget* controllo;
        int prima;
        int poi;
    };
    void Riga(std::vector<Colonna> colonne, int limitePrima, int lati = Alto);

    // Places every control for the parents' present sizes.
    void Applica();

  private:
    struct Voce {
        QWidget* controllo;
        QRect progetto;  // its place on the form
        QSize genitore;  // its parent's size on the form
        int lati;
        int crescita = 0;     // in a row: how much wider than on the form
        int spostamento = 0;  // in a row: how far right of its place on the form
    };
    struct RigaCollegata {
        std::vector<size_t> voci;
        std::vector<Colonna> colonne;
        int limitePrima;
    };
    Voce NuovaVoce(QWidget* controllo, int lati) const;
    void DistribuisciRiga(RigaCollegata& riga, int extra);

    std::vector<Voce> voci_;
    std::vector<RigaCollegata> righe_;
};

// Distributes `extra` pixels by `pesi` (integers, at least one above 0), the remainder to the
// first ones, so that the parts add up to `extra` exactly.
std::vector<int> Ripartisci(int extra, const std::vector<int>& pesi);
