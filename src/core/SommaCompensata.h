#pragma once

#include <cmath>

// A sum of many amounts kept exact to far below the cent, whatever their order (Neumaier): the
// engine's own sum() adds naively and loses cents beside a very large amount, so every total the
// program shows is added with this.
class SommaCompensata {
  public:
    void Aggiungi(double x) {
        const double t = s_ + x;
        c_ += std::fabs(s_) >= std::fabs(x) ? (s_ - t) + x : (x - t) + s_;
        s_ = t;
    }
    double Valore() const { return s_ + c_; }

  private:
    double s_ = 0;
    double c_ = 0;
};
