#include "core/OperazioneInCorso.h"

#include <QThread>
#include <QTimer>

#include "core/Contesto.h"

namespace {
// A dialog's own event loop (a message box, the password window) runs inside the handler that
// opened it: a window closed from there would be deleted under that handler.
bool DentroUnDialogo() {
    return QThread::currentThread()->loopLevel() > 1;
}

void Esegui(Contesto& c, const QPointer<QObject>& destinatario,
            const std::function<void()>& richiesta) {
    if (destinatario && !RinviaSeOccupato(c, destinatario, richiesta)) {
        richiesta();
    }
}

// Later, from the event loop, with `destinatario` as the timer's context: gone, nothing runs.
void Posta(Contesto& c, const QPointer<QObject>& destinatario, std::function<void()> richiesta,
           int ms) {
    if (!destinatario) {
        return;
    }
    QTimer::singleShot(ms, destinatario, [&c, destinatario, richiesta = std::move(richiesta)] {
        Esegui(c, destinatario, richiesta);
    });
}
}  // namespace

OperazioneInCorso::OperazioneInCorso(Contesto& c) : c_(c) {
    ++c_.OperazioniInCorso;
}

OperazioneInCorso::~OperazioneInCorso() {
    if (--c_.OperazioniInCorso > 0 || c_.RichiesteRinviate.isEmpty()) {
        return;
    }
    // Not from here, deep inside the operation that is ending: from the event loop.
    const QList<Contesto::RichiestaRinviata> richieste = std::exchange(c_.RichiesteRinviate, {});
    for (const Contesto::RichiestaRinviata& r : richieste) {
        Posta(c_, r.destinatario, r.richiesta, 0);
    }
}

bool FinestreLibere(const Contesto& c) {
    return c.OperazioniInCorso == 0 && !DentroUnDialogo();
}

bool RinviaSeOccupato(Contesto& c, QObject* destinatario, std::function<void()> richiesta) {
    if (c.OperazioniInCorso > 0) {
        c.RichiesteRinviate.append({destinatario, std::move(richiesta)});
        return true;
    }
    if (DentroUnDialogo()) {
        // No operation will say when the dialog closes: look again shortly.
        constexpr int Intervallo = 50;
        Posta(c, destinatario, std::move(richiesta), Intervallo);
        return true;
    }
    return false;
}
