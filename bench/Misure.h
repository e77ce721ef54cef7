#pragma once

// How the benchmarks time their work: milliseconds from a timer, and the median of runs.

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

namespace misure {

// The movement counts a benchmark was asked for (its arguments after the folder), or its own
// defaults when none was given.
inline std::vector<int> NumeriMovimenti(const QStringList& argomenti,
                                        std::vector<int> predefiniti) {
    std::vector<int> numeri;
    for (const QString& a : argomenti) {
        numeri.push_back(a.toInt());
    }
    return numeri.empty() ? predefiniti : numeri;
}

inline double Millisecondi(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

inline double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The median of `volte` runs of `lavoro`, in milliseconds; `prima` runs untimed before each one.
template <class Prima, class Lavoro>
double Mediana(int volte, Prima prima, Lavoro lavoro) {
    std::vector<double> tempi;
    for (int i = 0; i < volte; ++i) {
        prima();
        QElapsedTimer t;
        t.start();
        lavoro();
        tempi.push_back(Millisecondi(t));
    }
    return Mediana(std::move(tempi));
}

template <class Lavoro>
double Mediana(int volte, Lavoro lavoro) {
    return Mediana(
        volte, [] {}, lavoro);
}

}  // namespace misure
