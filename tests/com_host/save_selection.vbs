' SPDX-License-Identifier: MIT
' A script host of the library: the host object model of
' docs/com-host-object-model.md as VBScript classes, on the scene of the
' action cases (Borings a1 and b2, both selected). It creates the selection
' command, hands it the application, clicks it and waits in a message box
' while the user saves the selection in the dialog window; then it walks
' its selection set with the library's enumerator.
Option Explicit

Class Fields
  Private names
  Public Sub Init(list)
    names = list
  End Sub
  Public Property Get FieldCount
    FieldCount = UBound(names) + 1
  End Property
  Public Function FieldName(index)
    FieldName = names(index)
  End Function
  Public Function FindField(name)
    Dim i
    FindField = -1
    For i = 0 To UBound(names)
      If LCase(names(i)) = LCase(name) Then
        FindField = i
        Exit Function
      End If
    Next
  End Function
End Class

Class Point
  Public X
  Public Y
  Public Property Get GeometryType
    GeometryType = 1
  End Property
  Public Property Get PointCount
    PointCount = 1
  End Property
End Class

Class Feature
  Public Fields
  Public Values
  Public Shape
  Public Function Value(index)
    Value = Values(index)
  End Function
End Class

Class Cursor
  Private features
  Private position
  Public Sub Init(list)
    features = list
    position = 0
  End Sub
  Public Function NextFeature
    If position > UBound(features) Then
      Set NextFeature = Nothing
    Else
      Set NextFeature = features(position)
      position = position + 1
    End If
  End Function
  Public Function NextRow
    Set NextRow = NextFeature()
  End Function
End Class

Class SelectionSet
  Public Features
  Public Property Get Count
    Count = UBound(Features) + 1
  End Property
  Public Function Search(recycling)
    Dim c
    Set c = New Cursor
    c.Init Features
    Set Search = c
  End Function
End Class

Class FeatureClass
  Public Fields
  Public Property Get ShapeFieldName
    ShapeFieldName = "Shape"
  End Property
  Public Property Get WorkspacePathName
    WorkspacePathName = "C:\data"
  End Property
End Class

Class Layer
  Public Name
  Public FeatureClass
  Public SelectionSet
  Public Property Get Valid
    Valid = True
  End Property
End Class

Class Map
  Public TheLayer
  Public Property Get Name
    Name = "Layers"
  End Property
  Public Property Get LayerCount
    LayerCount = 1
  End Property
  Public Function Layer(index)
    Set Layer = TheLayer
  End Function
  Public Property Get SelectionCount
    SelectionCount = TheLayer.SelectionSet.Count
  End Property
End Class

Class ActiveView
  Public Property Get IsMap
    IsMap = True
  End Property
  Public Sub Refresh
  End Sub
End Class

Class Document
  Public FocusMap
  Public ActiveView
End Class

Class Application
  Public Document
  Public Extension
  Private status
  Public Sub SetStatusMessage(pane, text)
    status = text
  End Sub
  Public Function StatusMessage(pane)
    StatusMessage = status
  End Function
  Public Function FindExtensionByProgId(progId)
    Set FindExtensionByProgId = Extension
  End Function
End Class

Function NewFeature(fields, values, x, y)
  Dim f, p
  Set p = New Point
  p.X = x
  p.Y = y
  Set f = New Feature
  Set f.Fields = fields
  f.Values = values
  Set f.Shape = p
  Set NewFeature = f
End Function

Dim fields, borings, app, command, enumerator, feature
Set fields = New Fields
fields.Init Array("BOREHOLENO", "com", "job", "bor")
Set borings = New Layer
borings.Name = "Borings"
Set borings.FeatureClass = New FeatureClass
Set borings.FeatureClass.Fields = fields
Set borings.SelectionSet = New SelectionSet
borings.SelectionSet.Features = Array( _
  NewFeature(fields, Array("a1", "C1", "J1", "B1"), 100, 700), _
  NewFeature(fields, Array("b2", "C2", "J2", "B2"), 600, 200))
Set app = New Application
Set app.Document = New Document
Set app.Document.FocusMap = New Map
Set app.Document.FocusMap.TheLayer = borings
Set app.Document.ActiveView = New ActiveView
Set app.Extension = CreateObject("Quarvik2005ArcGIS.clsMorvaneExt")

Set command = CreateObject("Quarvik2005ArcGIS.clsExtInsertSelection")
command.OnCreate app
command.OnClick
MsgBox "Save the selection in its window, then press OK.", 0, _
  "Quarvik script host"

Set enumerator = CreateObject("Quarvik2005ArcGIS.clsEnumFeatureClass")
enumerator.Create borings.SelectionSet
Set feature = enumerator.Next
Do Until feature Is Nothing
  WScript.Echo "Feature|" & feature.Value(0)
  Set feature = enumerator.Next
Loop
