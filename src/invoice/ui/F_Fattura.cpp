/*
 * Decodes one kept invoice file into an HTML page and lets the user save the imported bytes again.
 * All the decoding happens once, in the constructor; the page is derived from it, while the raw
 * bytes stay in a member and are what saving writes, so the rendering cannot alter the saved copy.
 * The two free functions at the top clean a proposed file name and write a file, telling the user
 * when that fails.
 */
#include "invoice/ui/F_Fattura.h"

#include <QDir>
#include <QPushButton>

#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "core/Salvataggio.h"
#include "core/ui/Finestre.h"
#include "invoice/LetturaFattura.h"
#include "invoice/PaginaFattura.h"
#include "invoice/ui/F_ImportaFatture.h"
#include "ui_F_Fattura.h"

// Both separators are cut on every platform, since the name may come from another system:
// "C:\tmp\a:b.xml" gives "a:b.xml", then "a_b.xml".
QString NomeFileSicuro(const QString& nome) {
    QString n = nome.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    for (QChar& ch : n) {
        if (ch == QLatin1Char(':') || ch.category() == QChar::Other_Control) {
            ch = QLatin1Char('_');
        }
    }
    n = n.trimmed();
    // A name ending in a separator leaves nothing, and "." or ".." would name a folder, so these
    // take a fixed name.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..")) {
        n = QStringLiteral("allegato");
    }
    return n;
}

bool SalvaCopiaFile(Contesto& c, const QString& percorso, const QByteArray& dati) {
    if (SalvaFile(percorso, dati)) {
        return true;
    }
    c.dialoghi->Messaggio(QStringLiteral("Il file %1 non è stato salvato: controllare la cartella "
                                         "e lo spazio sul disco.")
                              .arg(QDir::toNativeSeparators(percorso)),
                          Icona::Errore);
    return false;
}

F_Fattura::F_Fattura(Contesto& contesto, const QString& nomeFile, const QByteArray& originale,
                     QWidget* parent)
    : QDialog(parent),
      ui(new Ui::F_Fattura),
      c_(contesto),
      nomeFile_(nomeFile),
      originale_(originale) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Fattura elettronica - %1").arg(nomeFile));
    const QList<DocumentoFattura> letti = LeggiDatiFattura(nomeFile, originale);
    QString pagina;
    bool firmata = false;
    for (const DocumentoFattura& d : letti) {
        if (d.esito == DocumentoFattura::Esito::Letta) {
            pagina += PaginaFattura(d.fattura, d.firmata);
            firmata = firmata || d.firmata;
        } else {
            // An unreadable document doesn't hide the others; its name and reason are escaped
            // because the page is parsed as HTML.
            pagina += QStringLiteral("<p><b>%1</b>: %2</p>")
                          .arg(d.nome.toHtmlEscaped(), d.motivo.toHtmlEscaped());
        }
    }
    ui->Pagina->setHtml(pagina);
    // One readable signed document is enough to show the notice.
    ui->AvvisoFirma->setVisible(firmata);
    ui->AvvisoFirma->setText(QStringLiteral(
        "File firmato: la firma corrisponde al contenuto; la catena dei certificati di chi ha "
        "firmato non è verificata."));
    connect(ui->SalvaOriginale, &QPushButton::clicked, this, [this] { SalvaOriginale_Click(); });
    connect(ui->Chiudi, &QPushButton::clicked, this, &QDialog::accept);
    CentraFinestra(this);
}

F_Fattura::~F_Fattura() {
    delete ui;
}

QString F_Fattura::TestoPagina() const {
    return ui->Pagina->toPlainText();
}

// An empty path means the user cancelled. The name is cleaned first because QDir::filePath gives
// an absolute name back unchanged, ignoring the folder. A failed write has already been told by
// SalvaCopiaFile.
void F_Fattura::SalvaOriginale_Click() {
    const QString percorso = c_.dialoghi->SalvaFile(
        QStringLiteral("Salva il file della fattura"),
        QDir(F_ImportaFatture::UltimaCartella()).filePath(NomeFileSicuro(nomeFile_)),
        QStringLiteral("Tutti i file (*)"));
    if (percorso.isEmpty()) {
        return;
    }
    if (!SalvaCopiaFile(c_, percorso, originale_)) {
        return;
    }
    c_.dialoghi->Messaggio(
        QStringLiteral("File salvato: %1").arg(QDir::toNativeSeparators(percorso)),
        Icona::Informazione);
}
