#!/usr/bin/env python3
"""Writes both programs' string tables (UTF-16 LE with a byte-order mark, CRLF),
as the programs embed them:

    resources/tools/make_string_tables.py resources/Vornick/StringTables.xml resources/Zellary/StringTables.xml

The texts are kept here, where they are easy to read and change; the tables
themselves are kept in the repository. Run this again after changing a text.
"""
import sys
from xml.sax.saxutils import escape

STEPS = ("1. Power OFF the T4500.\n2. Connect a USB cable to the USB 1 port.\n"
         "3. Hold down the BACK, FX CUE, and TAP buttons and power ON the T4500.\n"
         "4. Once \u201cUPDATE FIRMWARE?\u201d is displayed release the buttons.\n"
         "5. Turn the FX SELECT knob to select OK and push the knob to start the update process.\n"
         "6. When \u201cDATA RECEIVING\u201d appears, click \u201cNEXT\u201d in this application to send the update.")

def tables(z):
    mc = "FirmwareUpdater.MainControl|"
    press = "Click" if z else "Press"
    t = {}
    # The main control's label is the window's title.
    t["Torrent|mainControl"] = [("LABEL", "Valtro DJ T4500 Crest USB Audio Firmware Updater" if z
                                 else "Valtro DJ T4500 Crest Firmware Updater")]
    t[mc + "labelDeviceInformation"] = [
        ("LABEL", "  "),
        ("LABEL_SCANNING_FOR_DEVICE", "Looking for device."),
        ("LABEL_DEVICES_AVAILABLE_NONE_SELECTED", "  "),
        ("LABEL_DEVICE_NOT_IN_UPDATE_MODE", "  "),
        ("LABEL_DEVICE_IN_UPDATE_MODE", "  "),
        ("LABEL_DEVICE_CANNOT_BE_UPDATED", "  "),
        ("LABEL_NO_DEVICE_FOUND",
         "No T4500 Crest device was found.\n\nTurn on and connect your T4500 Crest and click the \"SCAN FOR DEVICE\" button."
         if z else "T4500 device not found.\nPlug in the T4500 and click the \"SCAN FOR DEVICE\" button."),
    ]
    t[mc + "labelFirmwareFileInformation"] = [
        ("LABEL", ""),
        ("LABEL_NO_FILE_DEFINED", "Use the file menu to open a firmware file."),
        ("LABEL_FIRMARE_FILE_INVALID", "The firmware update file is missing or invalid."),
        ("LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN", "   "),
    ]
    product = "T4500 Crest" if z else "T4500"
    t[mc + "labelUpdateProcessInformation"] = [
        ("LABEL", "" if z else STEPS),
        ("LABEL_READY_FOR_UPDATE", "Click the \"UPDATE FIRMWARE\" button to start the update process."),
        ("LABEL_UPDATE_IN_PROGRESS", "Firmware update in progress. Do not disconnect the T4500 Crest." if z
         else "Firmware update in progress. Do not disconnect T4500."),
        ("LABEL_UPDATE_ABORTED", "Update aborted."),
        ("LABEL_UPDATE_SUCCEEDED", "Your %s has been successfully updated. You may now close this application." % product),
        ("LABEL_UPDATE_SUCESS_UNKNOWN", "Your %s is not responding after an update. The success of the update is unknown. "
         "Unplug and replug in the device and %s \"RESTART\"" % (product, "click" if z else "press")),
        ("LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
         "The update does not appear to have been successful. %s the \"RESTART\" button to try again." % press),
        ("LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE", "Your T4500 Crest is resetting." if z else
         "Please wait while the update installs. This may take several minutes. The device will reset on its own when "
         "complete. After the device has reset, press the \"Next\" button in this application window."),
        ("LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE", "Your T4500 Crest is resetting." if z else STEPS),
        ("LABEL_UPDATE_NOT_NEEDED", "The %s device is up to date. An update is not needed." % product),
        ("LABEL_UPDATE_FAILED", "The update has failed. %s the \"RESTART\" button to try again." % press),
    ]
    t[mc + "labelDeviceCannotUpdateError"] = [
        ("LABEL", ""),
        ("LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON",
         "The device can not be updated because of an unknown error. Click the \"RESTART\" button to attempt restart the update process."
         if z else
         "The device can not be updated because of an unknown error.   Press the \"RESTART\" button to attempt restart the update process."),
        ("LABEL_DRIVER_IS_TOO_OLD",
         "To proceed with this update, you must install the T4500 Crest driver with version number 1.0.3 or later. "
         "You can find the latest driver at https://support.example.com/t4500-crest. " if z else " "),
        ("LABEL_CANNOT_UPDATE_SYSTEM_FAILURE",
         "The device can not be updated because of a system failure. %s the \"RESTART\" button to attempt restart the update process." % press),
        ("LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE",
         "The device can not be updated because of a file access error. %s the \"RESTART\" button to attempt restart the update process." % press),
        ("LABEL_DEVICE_DEVICE_ACCESS_FAILURE",
         "The update has failed because the device can not be accessed. Unplug and replug in the device and %s \"RESTART\""
         % ("click" if z else "press")),
        ("LABEL_UPDATE_NOT_NEEDED", "The %s device is up to date. An update is not needed." % product),
    ]
    t[mc + "labelDeviceFirmwareVersion"] = [("LABEL", "Device's current firmware version: %s")]
    t[mc + "labelFileFirmwareVersion"] = [("LABEL", "Updater firmware version: %s")]
    # The window's heading (a label of the skin that the main control does not bind).
    t[mc + "labelTitle"] = [("LABEL", "T4500 Crest USB Audio Firmware Updater" if z else "T4500 Crest Firmware Updater")]
    t[mc + "buttonExit"] = [("LABEL", "EXIT")]
    t[mc + "buttonUpdateFirmware"] = [("LABEL", "UPDATE FIRMWARE")]
    t[mc + "buttonScanForDevice"] = [("LABEL", "SCAN FOR DEVICE")]
    t[mc + "buttonReinitialize"] = [("LABEL", "RESTART")]
    if not z:
        t[mc + "buttonManualDeviceReadyForUpdateButton"] = [("LABEL", "NEXT")]
        t[mc + "buttonManualDeviceHasUpdatedRescanButton"] = [("LABEL", "NEXT")]
    t[mc + "mainMenu"] = [("MENU_LABEL.00", "File"),
                          ("CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", "Select Firmware File")]
    t["Framework.ProgressBar|percentSymbolLabel"] = [("LABEL", "%")]
    # The dialog's filter and default extension as the file chooser reads them.
    t["|Torrent"] = [
        ("SELECT_FIRMWARE_FILE_DIALOG_TITLE", "Select Firmware File"),
        ("SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER", "Firmware Files (*.bin)|*.bin|All files (*.*)|*.*"),
        ("SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION", "bin"),
        ("WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE", "Putting Device in Update Mode..."),
    ]
    return t

def document(z):
    out = ['<?xml version="1.0" encoding="UTF-16"?>', "<Quillon_StringTable_Definitions>",
           '  <Application Name="Torrent">']
    for table, entries in tables(z).items():
        out.append('    <StringTable ID="%s">' % escape(table))
        for key, text in entries:
            out.append('      <String ID="%s">' % key)
            out.append('        <Locale LCID="0x0009">%s</Locale>' % escape(text))
            out.append("      </String>")
        out.append("    </StringTable>")
    out += ["  </Application>", "</Quillon_StringTable_Definitions>", ""]
    return "\r\n".join(out).replace("\n", "\r\n").replace("\r\r\n", "\r\n")

for z, path in ((False, sys.argv[1]), (True, sys.argv[2])):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + document(z).encode("utf-16-le"))
