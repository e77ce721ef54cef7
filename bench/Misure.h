#pragma once

// How the benchmarks time their work and weigh its memory: milliseconds from a timer, the
// median of runs, the process's resident size and its peak (Linux).

#include <malloc.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTextStream>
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

// One line of a benchmark's table: what was timed and the program's milliseconds, then, when
// there is one, the floor's (named `nome`) and the ratio of the two.
inline void Riga(QTextStream& out, const QString& cosa, double programma, double pavimento,
                 const char* nome) {
    out << QStringLiteral("  %1 %2 ms").arg(cosa, -44).arg(programma, 9, 'f', 1);
    if (pavimento > 0) {
        out << QStringLiteral("   %1 %2 ms   rapporto %3")
                   .arg(QLatin1String(nome), -10)
                   .arg(pavimento, 9, 'f', 1)
                   .arg(programma / pavimento, 0, 'f', 2);
    }
    out << Qt::endl;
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

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 VoceStatus(const char* voce) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (riga.startsWith(voce)) {
            return riga.mid(static_cast<qsizetype>(qstrlen(voce)))
                .trimmed()
                .split(' ')
                .front()
                .toLongLong();
        }
    }
    return -1;
}

// The peak resident growth of the work done while it lives: made before the work, it hands
// freed memory back, clears the kernel's peak mark and notes the resident size; Crescita() is
// then how far above that the peak went, in bytes.
class PiccoMemoria {
  public:
    PiccoMemoria() {
        malloc_trim(0);
        QFile azzera(QStringLiteral("/proc/self/clear_refs"));
        if (azzera.open(QIODevice::WriteOnly)) {
            azzera.write("5");
        }
        prima_ = VoceStatus("VmRSS:");
    }
    qint64 Crescita() const { return (VoceStatus("VmHWM:") - prima_) * 1024; }

  private:
    qint64 prima_ = 0;
};

}  // namespace misure
