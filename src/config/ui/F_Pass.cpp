/*
 * Asks for the archive's password in a modal dialog and turns the answer into PasswordVerificata
 * and the dialog's result. Enter in the box and the Command1 button take the same path, which
 * reads the stored password afresh at each attempt. A refusal closes the dialog first and then
 * calls Termina, if one is set, so the caller still has to test the result.
 */
#include "config/ui/F_Pass.h"

#include "archive/Archivio.h"
#include "config/Password.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"
#include "core/ui/Finestre.h"
#include "ui_F_Pass.h"

F_Pass::F_Pass(Contesto& contesto, QWidget* parent)
    : QDialog(parent), ui(new Ui::F_Pass), c_(contesto) {
    ui->setupUi(this);
    DialogoFisso(this);
    ui->Password->setStyleSheet(MascheraPassword);
    ui->Password->clear();
    ui->Password->installEventFilter(this);
    connect(ui->Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ui->Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    CentraFinestra(this);
}

F_Pass::~F_Pass() {
    ui->Password->clear();
    delete ui;
}

void F_Pass::Command1_Click() {
    QString memorizzata;
    const ErroreDB e =
        RiprovaSeOccupato(c_, [&] { return LeggiPasswordMemorizzata(c_, memorizzata); });
    QString digitata = ui->Password->text();
    ui->Password->clear();
    // A failed read counts as a wrong password: without the stored one there is nothing to
    // compare.
    const bool giusta = e.ok() && PasswordCorrisponde(digitata, memorizzata);
    CancellaPassword(digitata);
    if (giusta) {
        c_.PasswordVerificata = true;
        accept();
        return;
    }
    c_.PasswordVerificata = false;
    c_.dialoghi->Messaggio(QStringLiteral("PASSWORD ERRATA"), Icona::Errore);
    reject();
    if (c_.Termina) {
        c_.Termina(EXIT_FAILURE);
    }
}

void F_Pass::Command2_Click() {
    c_.PasswordVerificata = false;
    ui->Password->clear();
    reject();
    if (c_.Termina) {
        c_.Termina(EXIT_SUCCESS);
    }
}

bool F_Pass::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == ui->Password && PressioneInvio(evento)) {
        Command1_Click();
        // Enter is consumed here, so the dialog's default button does not act on it as well.
        return true;
    }
    return QDialog::eventFilter(oggetto, evento);
}

bool ChiediPasswordConFinestra(Contesto& c) {
    F_Pass finestra(c);
    return finestra.exec() == QDialog::Accepted && c.PasswordVerificata;
}
