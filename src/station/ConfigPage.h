#pragma once

#include "Configuration.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The page "Konfiguration": shows this station's settings and the site's, in a group each, and
// collects the operator's changes.
class ConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigPage(QWidget* parent = nullptr);

    // The settings of the site and of the station of that name.
    void show(const Configuration& config, const QString& station);
    // The weigh-number counter after a weighing advanced it.
    void showCounter(qint64 counter);
    // The values on the page over base; false with a message text when a number field is not a number.
    bool collect(Configuration& config, QString& error) const;

    QPushButton* saveButton() const { return m_save; }
    QPushButton* captureButton() const { return m_capture; }

    // The serial ports present now, offered beside the port number.
    void listSerialPorts();

    // Shown first in the device list: the port number decides.
    static QString byPortNumber();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* intEdit(const char* name);
    void showStation(const QString& name);

    QCheckBox *m_video, *m_rfid, *m_waage, *m_display, *m_serverfenster, *m_users;
    QCheckBox *m_singlePreview, *m_firstPrint, *m_firstPreview, *m_sumPreview;
    QComboBox* m_interface;
    QComboBox* m_device;
    QLineEdit *m_url, *m_rfidIp, *m_scalePort, *m_scaleIp, *m_displayIp, *m_displayPort, *m_number;
    QLineEdit* m_region[8];
    QLineEdit* m_still[2];
    QLineEdit *m_interval, *m_minLoad, *m_maxLoad, *m_emptyBridge;
    QPushButton *m_save, *m_capture;
    QGroupBox* m_stationBox;
    QLabel* m_newStation;
};
