#pragma once

#include <QObject>
#include <functional>

struct Contesto;

// While an operation of a window waits or runs (a busy archive waited for, a page awaited, a
// printout drawn), events are processed: a click on any window reaches the program then. A road
// that deleted a window (Disconnetti, a close box, Chiudi, a restore) would delete it, or the
// window that owns it, under the operation still running in it.
//
// So every such operation holds an OperazioneInCorso for as long as it runs, and every road that
// deletes a window asks RinviaSeOccupato first: while an operation is under way the road is put
// off and runs once the last one has ended, back in the program's own event loop.
class OperazioneInCorso {
  public:
    explicit OperazioneInCorso(Contesto& c);
    ~OperazioneInCorso();
    OperazioneInCorso(const OperazioneInCorso&) = delete;
    OperazioneInCorso& operator=(const OperazioneInCorso&) = delete;

  private:
    Contesto& c_;
};

// True when no operation is under way and no dialog is open over one: a window may go now.
bool FinestreLibere(const Contesto& c);

// When a window may not go now, keeps `richiesta` for later and gives true: it runs once the
// operations have ended, unless `destinatario` has gone by then. Gives false, and keeps nothing,
// when the caller may go on at once.
bool RinviaSeOccupato(Contesto& c, QObject* destinatario, std::function<void()> richiesta);
