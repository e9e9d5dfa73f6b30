-- Rows every new account set starts with.

insert into sysSetting (CodeNo, cCmpName, eCmpName, ChkoutDay, PriceMode, bStart, bOut, pointlen, pointlen2, bAlin, CardType, IntScale)
values ('001', '', '', 0, 0, 0, 0, 2, 4, 1, 0, 0);

insert into inoutkinds (Inoutid, Remark, idir) values (1, '期初入库', 1);
insert into inoutkinds (Inoutid, Remark, idir) values (2, '盘盈入库', 1);
insert into inoutkinds (Inoutid, Remark, idir) values (4, '采购入库', 1);
insert into inoutkinds (Inoutid, Remark, idir) values (5, '调拨入库', 1);
insert into inoutkinds (Inoutid, Remark, idir) values (6, '其他入库', 1);
insert into inoutkinds (Inoutid, Remark, idir) values (7, '直拨', 0);
insert into inoutkinds (Inoutid, Remark, idir) values (8, '部门退库', 1);
insert into inoutkinds (Inoutid, Remark, idir) values (21, '盘亏出库', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (23, '报损出库', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (25, '调拨出库', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (28, '销售出库', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (29, '领料出库', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (30, '内部消耗', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (31, '其他出库', -1);
insert into inoutkinds (Inoutid, Remark, idir) values (32, '退货出库', -1);

insert into Qumkinds (Qid, Qname) values (1, '厨房直拨');
insert into Qumkinds (Qid, Qname) values (2, '酒吧直拨');
insert into Qumkinds (Qid, Qname) values (3, '办公用品');
insert into Qumkinds (Qid, Qname) values (4, '其他直拨');

insert into Depart (DepartId, deptid, CName, EName, bStock, brs, bSys) values ('00', '00', '总部', 'Head office', 0, 0, 1);
insert into Employees (EmpNo, EmpCName, EmpEName, DeptId, Sex, iStat, bSys) values ('admin', '系统管理员', 'Administrator', '00', 'U', 1, 1);
insert into Operator (Userid, passwd, bCkAcc, ckAcclst, bWx, bGJ, bReadZw, Creater) values ('admin', '', 1, '', 0, 0, 0, 'admin');
