#pragma once
// The main window: port, dealer password, server IP, account, password, phone switch, an
// optional new dealer password, the gauge, and the buttons that write, read and open the dialogs.
#include "main_settings.h"
#include "radio_link.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace xiema {

class PortWatcher;

class TForm1 : public QWidget, public MainSettingsView {
public:
    TForm1();
    ~TForm1() override;

    // The dialogs the buttons open; created after the main window, as at start-up.
    void SetDialogs(QDialog *form2, QDialog *form4, QDialog *form5);

    // The serial component and reply text every operation of every window uses.
    RadioLink Radio;

    QLabel *Label10, *Label9, *Label1, *Label6, *Label3, *Label4, *Label5, *Label2, *Label7, *Label8, *Label12;
    QLineEdit *Edit1, *t1, *t2, *t3, *t4, *t5, *t6, *t7;
    QComboBox *ComboBox1;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;
    QGroupBox *GroupBox2;
    QRadioButton *RadioButton1, *RadioButton2;
    QCheckBox *CheckBox1;
    QProgressBar *Gauge1;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void CheckBox1Click();
    // Refills the port box when a port has come or gone.
    void GetChange();

    // Where the caption file is looked for: image/1.txt beside the executable, unless a test
    // points CaptionFileOverride elsewhere.
    static QString CaptionFilePath();
    static inline QString CaptionFileOverride;

    // MainSettingsView
    QString Port() const override;
    MainSettings Fields() const override;
    void Show(const ReadMainSettingsResult &settings) override;
    void SetGaugeMax(int max) override;
    void SetGaugeProgress(int progress) override;

    OperationUi Ui(QPushButton *button);

private:
    void buildControls();
    void bindKeys();
    QStringList FillPortBox();
    // Keeps the port box current from the list it was filled with.
    void WatchPorts(const QStringList &listed);

    QDialog *form2_ = nullptr;
    QDialog *form4_ = nullptr;
    QDialog *form5_ = nullptr;
    PortWatcher *watcher_ = nullptr;
};

} // namespace xiema
