#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "archive/ControlloStruttura.h"
#include "core/Contesto.h"
#include "output/ui/StampantiQt.h"
#include "startup/Backup.h"

class Attendere;
class AvvisoLavoro;
class F_Configurazioni;
class F_CreazioneDB;
class QWidget;

// The whole program's windows and the road between them: startup window, main window, the
// creation window (loaded once, then kept), the wait notice. Owns nothing of the data.
class Programma : public QObject {
    Q_OBJECT
  public:
    // Wires the wait notice and the event processing into the context.
    explicit Programma(Contesto& c, QObject* parent = nullptr);
    ~Programma() override;

    // With an archive as the only argument (an archive file, a server archive's connection file or
    // its postgresql:// address), opens that archive in the main window; else starts in the
    // startup window.
    void Avvia(const QStringList& argomenti);

    // The structure check with the creation window, on PercorsoArchivio.
    EsitoControllo EseguiControlloStruttura();

    // A new main window on PercorsoArchivio (the whole load runs).
    void ApriPrincipale();
    // The startup window again, after the main window closed (Disconnetti).
    void MostraAvvio();
    // The configuration window on PercorsoArchivio (its load asks the password); the one already
    // open is brought to the front instead.
    void ApriConfigurazione();
    // The default printer's window, modal over the main window.
    void ApriSelezioneStampante();

    // What a restore does around the archive's replacement: the main window closed before and
    // opened again after, the structure check through the creation window.
    PassiRipristino PassiDelRipristino();

    Contesto& contesto() { return c_; }
    F_CreazioneDB& Creazione();
    QWidget* Principale() const;
    QWidget* Avvio() const;
    F_Configurazioni* Configurazione() const;

  private:
    // Avvia on a server archive, named by its connection file or its postgresql:// address.
    void ApriSuServer(const QString& indicato);

    Contesto& c_;
    std::unique_ptr<Attendere> attesa_;
    std::unique_ptr<AvvisoLavoro> lavoro_;
    std::unique_ptr<F_CreazioneDB> creazione_;
    QPointer<QWidget> principale_;
    QPointer<QWidget> avvio_;
    QPointer<F_Configurazioni> configurazione_;
    ElencoStampantiQt stampanti_;
};
