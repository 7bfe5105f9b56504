# SPDX-License-Identifier: GPL-2.0-or-later
"""Drives the real qgis with the Quarvik2005 plug-in loaded, as a user
would: opens a project with borings and water works, draws a line
annotation and selects it with QGIS's Modify Annotations tool, runs the
section dialog with its Ok (first with a layout designer in front, which is
no map), saves the selection, and clicks a boring with
the hotlink tool. Screenshots of the toolbar, each dialog and the map with
the outline go to $QUARVIK_APP_OUT; so does result.json, which says what
happened. Started by qgis --code; it quits QGIS when done."""
import json
import os
import time
import traceback

from qgis.core import (QgsAnnotationLineItem, QgsCoordinateReferenceSystem,
                       QgsGeometry, QgsMapLayer, QgsPrintLayout, QgsProject,
                       QgsRectangle, QgsVectorLayer)
from qgis.PyQt.QtCore import QEvent, QEventLoop, QPoint, Qt, QTimer
from qgis.PyQt.QtTest import QTest
from qgis.PyQt.QtWidgets import (QAction, QApplication, QDialog, QLineEdit,
                                 QListWidget, QMessageBox, QPushButton,
                                 QToolBar)
from qgis.utils import iface

OUT = os.environ['QUARVIK_APP_OUT']
DATA = os.environ['QUARVIK_APP_DATA']
RECEIVED = os.environ['QUARVIK_APP_RECEIVED']
LINE = 'LINESTRING (551500 6201500, 554500 6204200, 558500 6206500)'
BORING = (553000, 6204000)  # B-104
result = {'steps': [], 'messages': [], 'status': {}, 'ok': False}


def step(text):
    result['steps'].append(text)
    with open(os.path.join(OUT, 'result.json'), 'w') as f:
        json.dump(result, f, indent=1)


def wait(ms):
    loop = QEventLoop()
    QTimer.singleShot(ms, loop.quit)
    loop.exec_()


def wait_for(test, what, seconds=60):
    # The limit only ends a session that would otherwise hang; a loaded
    # machine may be slow.
    give_up = time.monotonic() + seconds
    while not test():
        if time.monotonic() > give_up:
            raise RuntimeError('timed out waiting for ' + what)
        wait(50)


def answer_message_boxes():
    # The user reads each message box and presses OK.
    for widget in QApplication.topLevelWidgets():
        if isinstance(widget, QMessageBox) and widget.isVisible():
            result['messages'].append(widget.text())
            widget.button(QMessageBox.Ok).click()


def shoot(widget, name):
    widget.grab().save(os.path.join(OUT, name), 'PNG')


def rendered():
    canvas = iface.mapCanvas()
    canvas.refresh()
    wait(100)
    wait_for(lambda: not canvas.isDrawing(), 'the map to render')
    wait(200)


def action(name):
    found = iface.mainWindow().findChild(QAction, name)
    if found is None:
        raise RuntimeError('no action ' + name)
    return found


def dialog(title):
    for widget in QApplication.topLevelWidgets():
        if isinstance(widget, QDialog) and widget.windowTitle() == title \
                and widget.isVisible():
            return widget
    return None


def received(count):
    files = sorted(f for f in os.listdir(RECEIVED) if f.endswith('.xml')) \
        if os.path.isdir(RECEIVED) else []
    return len(files) >= count


def pixel_of(x, y):
    point = iface.mapCanvas().getCoordinateTransform().transform(x, y)
    return QPoint(int(round(point.x())), int(round(point.y())))


def make_project(path):
    project = QgsProject.instance()
    project.clear()
    crs = QgsCoordinateReferenceSystem('EPSG:25832')
    project.setCrs(crs)
    borings = QgsVectorLayer(os.path.join(DATA, 'borings.geojson'),
                             'Borings', 'ogr')
    works = QgsVectorLayer(os.path.join(DATA, 'water_works.geojson'),
                           'Water works', 'ogr')
    sites = QgsVectorLayer(os.path.join(DATA, 'sites.geojson'), 'Sites',
                           'ogr')
    sites.setFlags(sites.flags() & ~QgsMapLayer.Identifiable)
    for layer in (borings, works, sites):
        if not layer.isValid():
            raise RuntimeError('layer does not open: ' + layer.source())
        project.addMapLayer(layer, False)
    root = project.layerTreeRoot()
    root.addLayer(borings)
    root.addLayer(works)
    root.addGroup('Reference').addLayer(sites)
    if not project.write(path):
        raise RuntimeError('cannot write ' + path)
    project.clear()


def run():
    canvas = iface.mapCanvas()
    project_path = os.path.join(OUT, 'borings.qgs')
    make_project(project_path)
    iface.addProject(project_path)
    project = QgsProject.instance()
    step('opened ' + project_path + ': ' +
         ', '.join(n.name() for n in project.layerTreeRoot().children()))
    canvas.setExtent(QgsRectangle(550000, 6200000, 560000, 6208000))
    borings = project.mapLayersByName('Borings')[0]
    borings.selectByIds([3, 5, 7])
    rendered()

    toolbar = iface.mainWindow().findChild(QToolBar,
                                           'Quarvik2005 Extension Toolbar')
    if toolbar is None:
        raise RuntimeError('the plug-in has no toolbar')
    shoot(toolbar, 'toolbar.png')
    step('toolbar: ' + ', '.join(a.text() for a in toolbar.actions()))

    # The user's line, drawn as a line annotation and selected with the
    # Modify Annotations tool.
    annotations = project.mainAnnotationLayer()
    annotations.setCrs(project.crs())
    line = QgsGeometry.fromWkt(LINE)
    annotations.addItem(QgsAnnotationLineItem(line.constGet().clone()))
    rendered()
    action('mActionModifyAnnotation').trigger()
    wait(200)
    on_line = pixel_of(554500, 6204200)
    QTest.mouseMove(canvas.viewport(), on_line)
    wait(200)
    QTest.mouseClick(canvas.viewport(), Qt.LeftButton, Qt.NoModifier, on_line)
    wait(300)
    step('line annotation selected at pixel %d,%d' % (on_line.x(), on_line.y()))

    # Section from line.
    action('Morvane_SelectByLine').trigger()
    wait_for(lambda: dialog('Pellaro - Section') is not None, 'the section dialog')
    section = dialog('Pellaro - Section')
    section.findChild(QLineEdit, 'txtCom').setText('N\u00f8rre Geoteknik')
    section.findChild(QLineEdit, 'txtJob').setText('J-2005-17')
    section.findChild(QLineEdit, 'txtSect').setText('A1')
    section.findChild(QLineEdit, 'txtDist').setText('100')
    layers = section.findChild(QListWidget, 'lstLayer')
    layers.setCurrentItem(layers.findItems('Borings', Qt.MatchExactly)[0])
    wait(100)
    shoot(section, 'section-dialog.png')

    # With a layout designer in front the view is not a map: the section
    # says so and its dialog stays open.
    layout = QgsPrintLayout(project)
    layout.initializeDefaults()
    layout.setName('Page')
    project.layoutManager().addLayout(layout)
    designer = iface.openLayoutDesigner(layout)
    QApplication.setActiveWindow(designer.window())
    wait_for(lambda: QApplication.activeWindow() is designer.window(),
             'the layout designer in front')
    section.findChild(QPushButton, 'cmdOk').click()
    wait_for(lambda: result['messages'], 'the message of the layout view')
    result['layout_messages'] = list(result['messages'])
    del result['messages'][:]
    step('layout in front: %s; dialog open: %s'
         % (result['layout_messages'], section.isVisible()))
    if result['layout_messages'] != ['A Map must be active.'] \
            or not section.isVisible():
        raise RuntimeError('the layout view was taken for a map')
    designer.close()
    wait(200)
    QApplication.setActiveWindow(iface.mainWindow())
    wait_for(lambda: QApplication.activeWindow() is iface.mainWindow(),
             'the main window in front')

    section.findChild(QPushButton, 'cmdOk').click()
    wait_for(lambda: received(1), 'the section document')
    result['status']['section'] = iface.statusBarIface().currentMessage()
    step('section: %d borings selected' % borings.selectedFeatureCount())
    rendered()
    shoot(iface.mainWindow(), 'map-outline.png')
    shoot(canvas, 'map-outline-canvas.png')

    # Save selection.
    action('Morvane_InsertSelection').trigger()
    title = 'Quarvik - Selection/Udv\u00e6lgelse'
    wait_for(lambda: dialog(title) is not None, 'the selection dialog')
    selection = dialog(title)
    selection.findChild(QLineEdit, 'txtSelection').setText('900')
    wait(100)
    shoot(selection, 'selection-dialog.png')
    selection.findChild(QPushButton, 'cmdSave').click()
    wait_for(lambda: received(2), 'the selection document')
    step('selection saved')

    # The hotlink on boring B-104: the tool looks 15 pixels right of and
    # below the press.
    action('Morvane_MorvaneHotlink').trigger()
    wait(100)
    at = pixel_of(*BORING)
    press = QPoint(at.x() - 15, at.y() - 15)
    QTest.mouseClick(canvas.viewport(), Qt.LeftButton, Qt.NoModifier, press)
    wait_for(lambda: received(3), 'the hotlink document')
    result['status']['hotlink'] = iface.statusBarIface().currentMessage()
    step('hotlink at pixel %d,%d' % (press.x(), press.y()))
    result['ok'] = True


def main():
    boxes = QTimer()
    boxes.timeout.connect(answer_message_boxes)
    boxes.start(100)
    try:
        run()
    except Exception:
        result['error'] = traceback.format_exc()
    step('done')
    boxes.stop()
    # Temporary layers would ask whether to save them.
    QgsProject.instance().clear()
    iface.actionExit().trigger()


QTimer.singleShot(500, main)
