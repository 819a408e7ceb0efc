object Form1: TForm1
  Left = 197
  Top = 375
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = '「ゆめみどり」音声変換プログラム'
  ClientHeight = 163
  ClientWidth = 357
  Color = clBtnFace
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  PixelsPerInch = 96
  TextHeight = 12
  object MessageLabel: TLabel
    Left = 26
    Top = 19
    Width = 317
    Height = 16
    Caption = '変換ボタンを押してファイルを選択してください。'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object StartButton: TButton
    Left = 64
    Top = 115
    Width = 71
    Height = 33
    Caption = '変換'
    TabOrder = 0
    OnClick = StartButtonClick
  end
  object StopButton: TButton
    Left = 198
    Top = 115
    Width = 72
    Height = 33
    Caption = '中止'
    Enabled = False
    TabOrder = 1
    OnClick = StopButtonClick
  end
  object ProgressBar: TProgressBar
    Left = 38
    Top = 64
    Width = 289
    Height = 17
    Min = 0
    Max = 100
    TabOrder = 2
  end
end
