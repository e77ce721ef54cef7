#pragma once

#include <cmath>
#include <cstdint>

#include "core/SommaCompensata.h"

// The totals of the movements, exact whenever they can be: while every amount added is a whole
// number of 1/10000 no larger than ImportoMassimoEsatto (every amount the program writes is, to
// the cent), the sum is kept as a whole number of 1/10000 and is the true decimal sum, so that a
// total ending in half a cent rounds as that sum does, not as the binary error of its parts
// happens to fall. The archive's summary of the movements holds its sums by the same rule, and
// the two always agree. Past the first amount that is not so, the compensated sum.
class SommaImporti {
  public:
    static constexpr double ImportoMassimoEsatto = 1e9;
    static constexpr std::int64_t UnitaPerEuro = 10000;

    static bool Esatto(double x) {
        return std::fabs(x) <= ImportoMassimoEsatto &&
               std::round(x * UnitaPerEuro) / UnitaPerEuro == x;
    }
    static std::int64_t Unita(double x) { return std::llround(x * UnitaPerEuro); }

    // A sum that starts from a total already added up by this rule (a reading's), so that the
    // amounts of movements entering or leaving it are added or taken away (added negated). Up to
    // this size a total's whole 1/10000 are read back from it without error.
    static constexpr double TotaleMassimoEsatto = 1e11;
    static SommaImporti Da(double totale) {
        SommaImporti s;
        s.compensata_.Aggiungi(totale);
        s.esatta_ = std::fabs(totale) <= TotaleMassimoEsatto &&
                    std::round(totale * UnitaPerEuro) / UnitaPerEuro == totale;
        s.unita_ = s.esatta_ ? Unita(totale) : 0;
        return s;
    }

    void Aggiungi(double x) {
        compensata_.Aggiungi(x);
        if (esatta_) {
            // One rounding serves both the test and the units: it differs from round() only on
            // a half, which is never an exact amount.
            const double unita = std::nearbyint(x * UnitaPerEuro);
            if (std::fabs(x) <= ImportoMassimoEsatto && unita / UnitaPerEuro == x) {
                unita_ += static_cast<std::int64_t>(unita);
            } else {
                esatta_ = false;
            }
        }
    }
    double Valore() const {
        return esatta_ ? static_cast<double>(unita_) / UnitaPerEuro : compensata_.Valore();
    }

  private:
    SommaCompensata compensata_;
    std::int64_t unita_ = 0;
    bool esatta_ = true;
};
