// A drop-down list of the mounted volumes; its value is the chosen mount point. The
// volumes are read when the list is first wanted, not when it is made.
#pragma once

#include "platform/volumes.h"

#include <QComboBox>

#include <string>

namespace kalderyn::ui {

class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(platform::VolumeSource& source, QWidget* parent = nullptr);

    // The chosen volume's mount point as exact bytes; empty when there is none or the
    // volumes have not been read yet.
    std::string drive() const;
    // Chooses the volume mounted at mountPoint, reading the volumes first if they have
    // never been read; false when it is not listed.
    bool setDrive(const std::string& mountPoint);

    // Reads the volumes again, keeping the choice when its volume is still mounted.
    void refresh();

protected:
    void showPopup() override;

private:
    platform::VolumeSource& m_source;
    bool m_read = false; // the volumes have been read once
};

} // namespace kalderyn::ui
