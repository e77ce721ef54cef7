#include "startup/ui/info.h"

#include <QPushButton>

#include "core/Contesto.h"
#include "ui_info.h"

info::info(const Contesto& contesto, QWidget* parent) : QDialog(parent), ui(new Ui::info) {
    ui->setupUi(this);
    setFixedSize(size());
    ui->Versione->setText(QStringLiteral("Versione ") + contesto.VersioneProgramma);
    connect(ui->Chiudi, &QPushButton::clicked, this, &QDialog::accept);
}

info::~info() {
    delete ui;
}
