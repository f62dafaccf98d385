#!/usr/bin/python3
# Writes the workbooks that openpyxl saves (openpyxl-*.xlsx beside this file), for the fleet plan
# tests: run it again after changing it, and commit the workbooks with it. Needs python3-openpyxl.
import datetime
import os

import openpyxl

here = os.path.dirname(os.path.abspath(__file__))
header = ['账号', '密码', '终端手机号', '终端ID']

# The old batch hidden in front, the new rows, a second visible sheet; numbers padded by formats.
book = openpyxl.Workbook()
old = book.active
old.title = '旧批次'
old.sheet_state = 'hidden'
old.append(header)
old.append(['old001', 'pwold', 13900000001, 401])
rows = book.create_sheet('数据')
rows.append(header)
rows.append([7, 'pw1', 13800000001, 502])
rows['A2'].number_format = '000'
rows['D2'].number_format = '0000'
rows.append(['acc002', 2002, 13800000002, 503])
notes = book.create_sheet('说明')
notes.append(['先填数据表, 旧批次只作参考'])
book.active = 1
book.save(os.path.join(here, 'openpyxl-sheets.xlsx'))

# Every way a cell may show other than it holds, or not show at all; one problem each.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Sheet1'
sheet.append(header)
sheet.append(['acc002', 'pw2', datetime.date(2024, 1, 5), 502])
sheet['C2'].number_format = 'yyyy-mm-dd'
sheet.append(['acc003', 'pw3', 13800000003, '#N/A'])
sheet.append(['acc004', 'pw4', '=12345678901+1', 504])
sheet.append(['acc005', 'pw205 ', 13800000005, 505])
sheet.append(['acc006', 'pw6', 13800000006, 506])
sheet.append([None, 'pw7', 13800000007, 507])
sheet.merge_cells('A6:A7')
sheet.append(['acc008', 'pw8', 13800000008, 508])
sheet.row_dimensions[8].hidden = True
sheet.append(['\u3000acc009', 'pw9', 13800000009, 509])
book.save(os.path.join(here, 'openpyxl-refused.xlsx'))

# Texts as a spreadsheet decodes them: openpyxl writes _xHHHH_ as given, which reads as the
# character it names, and _x005F_ as a literal underscore.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Sheet1'
sheet.append(header)
sheet.append(['acc_x0030_02', 'pw_x005F_x0031_', 13800000002, 502])
sheet.append(['acc003', 'pw3', 13800000003.0, 503])
book.save(os.path.join(here, 'openpyxl-values.xlsx'))

# Values a spreadsheet shows other than as text typed, or that no radio may be given.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Sheet1'
sheet.append(header + [None, '备注'])
sheet.append([True, 'pw2', 13800000002, 502])
sheet.append(['acc003', 'pw3', 138000000003, 503])
sheet.append(['acc004', 'pw4', 13800000004, 5004])
sheet['D4'].number_format = '"ID"0000'
sheet.append(['acc005', 'pw5', 13800000002, 505])
sheet.append(['acc_x0007_6', 'pw6', 13800000006, 506])
sheet.append(['acc007', 'pw7', 13800000007, 507, 'x7'])
sheet.append(['acc008', 'pw8', 13800001111.5, 508])
book.save(os.path.join(here, 'openpyxl-values-refused.xlsx'))
