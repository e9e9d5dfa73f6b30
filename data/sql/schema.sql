-- Storeroom account-set schema, portable between SQLite and PostgreSQL.
-- Type tokens are replaced by SqlDialect::ddl. Flags are smallint 0/1.
-- Quantities, prices and amounts are numeric(18,4); the client rounds them.

create table dbinfo (
  name varchar(40) primary key,
  value varchar(200)
);

create table sysSetting (
  SysId @IDENTITY@,
  CodeNo varchar(10),
  cCmpName varchar(50),
  eCmpName varchar(60),
  AreaName varchar(30),
  Address varchar(100),
  PostCode varchar(8),
  Tel varchar(30),
  Fax varchar(30),
  principal varchar(20),
  web varchar(50),
  LinkMan varchar(20),
  Email varchar(30),
  ChkoutDay integer not null default 0,
  ChkOutDate @DATETIME@,
  PriceMode integer not null default 0,
  bStart @BOOL@,
  StartDate @DATETIME@,
  YearMth varchar(6),
  bOut @BOOL@,
  pointlen integer not null default 2,
  pointlen2 integer not null default 4,
  bAlin @BOOL@,
  Remark varchar(50),
  SysDate @DATETIME@,
  bAutoCheck @BOOL@,
  AutoCheck varchar(50),
  CardType integer not null default 0,
  IntScale numeric(18,4) not null default 0,
  CardCanUse @BOOL@
);

create table BillSetting (
  Id @IDENTITY@,
  BillNo varchar(20) not null,
  BillName varchar(50),
  PreFix varchar(2),
  TableName varchar(40),
  FieldName varchar(40),
  BillStyle integer not null default 0,
  SeqNoLen integer not null default 4,
  BillFormat varchar(50),
  CreateTime @DATETIME@
);
create unique index ux_BillSetting on BillSetting (lower(BillNo));

create table MaxBillNo (
  BillType varchar(40) not null,
  MaxVal varchar(40)
);

create table ModuleList (
  ModuleId integer primary key,
  ParentId integer not null default 0,
  MenuCName varchar(30),
  MenuEName varchar(30),
  MenuTName varchar(30),
  ModuleBpl varchar(20),
  ModuleName varchar(20),
  Flag varchar(1),
  ShortCut varchar(30),
  Icon @BLOB@,
  popedom integer not null default 0,
  bVisable smallint not null default 1,
  pflag integer not null default 4,
  EqNo integer not null default 0
);

create table UserPriv (
  Userid varchar(10) not null,
  ModuleId integer not null,
  PopeDom integer not null default 0,
  CreateTime @DATETIME@
);
create unique index ux_UserPriv on UserPriv (lower(Userid), ModuleId);

create table PopeDomGroup (
  GroupNo varchar(10) not null,
  GroupDesc varchar(50),
  Creater varchar(10),
  Userid varchar(10),
  ModuleId integer,
  PopeDom integer not null default 0
);

create table Operator (
  Userid varchar(10) primary key,
  passwd varchar(200),
  bCkAcc @BOOL@,
  ckAcclst varchar(2000),
  bWx @BOOL@,
  bGJ @BOOL@,
  bReadZw @BOOL@,
  Creater varchar(10)
);
create unique index ux_Operator on Operator (lower(Userid));

create table LogFile (
  Logid @IDENTITY@,
  Date @DATETIME@,
  Operator varchar(10),
  Descs varchar(200),
  iFlag integer not null default 0,
  ModuleClass varchar(50),
  ModuleName varchar(50)
);
create index ix_LogFile_Date on LogFile (Date);

create table TablesProperty (
  tableName varchar(40) not null,
  FieldName varchar(40) not null,
  cName varchar(50),
  bNull @BOOL@,
  bNullMessage varchar(100),
  CreateTime @DATETIME@
);
create unique index ux_TablesProperty on TablesProperty (lower(tableName), lower(FieldName));

create table Depart (
  DepartId varchar(10) primary key,
  deptid varchar(10),
  CName varchar(20),
  EName varchar(20),
  principal varchar(10),
  Tel varchar(30),
  bStock @BOOL@,
  brs @BOOL@,
  bSys @BOOL@,
  Creater varchar(10),
  CreateTime @DATETIME@
);
create unique index ux_Depart on Depart (lower(DepartId));

create table Employees (
  EmpNo varchar(10) primary key,
  EmpCName varchar(20),
  EmpEName varchar(20),
  DeptId varchar(10),
  Sex varchar(1) default 'U',
  Birthday @DATETIME@,
  Hiredate @DATETIME@,
  knowledge varchar(20),
  BloodType varchar(10),
  IdNo varchar(20),
  Tel varchar(11),
  Mobile varchar(15),
  Address varchar(50),
  City varchar(30),
  PostCode varchar(6),
  Grade varchar(10),
  Job varchar(50),
  ZZMM varchar(30),
  Dncourage varchar(100),
  punish varchar(100),
  TeamNo integer,
  Salary numeric(18,5),
  iStat integer not null default 1,
  posid varchar(10),
  Remark varchar(200),
  bSys @BOOL@,
  CreateTime @DATETIME@
);
create unique index ux_Employees on Employees (lower(EmpNo));

create table Area (
  AreaNo integer primary key,
  Name varchar(50),
  Parentid integer not null default 0
);

create table Mainkinds (
  KindId varchar(12) primary key,
  KindName varchar(200),
  bUse smallint not null default 1,
  Remark varchar(30),
  Creater varchar(10),
  CreateTime @DATETIME@
);
create unique index ux_Mainkinds on Mainkinds (lower(KindId));

create table Goods (
  Goodsid varchar(20) primary key,
  GoodsKind varchar(12),
  CName varchar(100),
  EName varchar(100),
  Pym varchar(30),
  BarCode1 varchar(30),
  Barcode2 varchar(30),
  Specs varchar(40),
  Pdcaddr varchar(50),
  Unit varchar(10),
  MaxPchPrice numeric(18,4) not null default 0,
  MinSalePrice numeric(18,5) not null default 0,
  Price numeric(18,5) not null default 0,
  Price1 numeric(18,5) not null default 0,
  Price2 numeric(18,5) not null default 0,
  Price3 numeric(18,5) not null default 0,
  MaxStock numeric(18,5) not null default 0,
  MinStock numeric(18,5) not null default 0,
  lossrate numeric(18,4) not null default 0,
  Deptid varchar(10),
  MakeName varchar(80),
  bPasuePur @BOOL@,
  bPasueSale @BOOL@,
  bRebate @BOOL@,
  bCoverCharge @BOOL@,
  bStock smallint not null default 1,
  bUse smallint not null default 1,
  Remark varchar(50),
  Creater varchar(10),
  CreateTime @DATETIME@
);
create unique index ux_Goods on Goods (lower(Goodsid));
create index ix_Goods_Kind on Goods (GoodsKind);
create index ix_Goods_Pym on Goods (Pym);

create table Provider (
  ProvNo varchar(20) primary key,
  ProvCName varchar(200),
  ProvEName varchar(200),
  AreaNo integer,
  Address varchar(50),
  PostCode varchar(6),
  LinkMan varchar(20),
  telno varchar(50),
  mobile varchar(50),
  EMail varchar(40),
  Bank varchar(30),
  AccountNo varchar(40),
  payway varchar(30),
  MgrName varchar(20),
  Accept numeric(18,4) not null default 0,
  Pay numeric(18,4) not null default 0,
  bFlag @BOOL@,
  bUse smallint not null default 1,
  Remark varchar(50),
  Creater varchar(10),
  CreateTime @DATETIME@
);
create unique index ux_Provider on Provider (lower(ProvNo));

create table providerQuo (
  recno @IDENTITY@,
  provno varchar(20),
  goodsid varchar(20),
  price numeric(18,4) not null default 0,
  stdate @DATETIME@,
  etdate @DATETIME@,
  billno varchar(20)
);
create index ix_providerQuo on providerQuo (provno, goodsid);

create table inoutkinds (
  Inoutid integer primary key,
  Remark varchar(30),
  idir integer not null
);

create table Qumkinds (
  Qid integer primary key,
  Qname varchar(20)
);

-- Stock bills: master and detail joined on BillNo.
create table StockIn (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  Deptid varchar(10),
  InoutId integer not null default 4,
  ProvNo varchar(20),
  OriginNo varchar(20),
  InvoiceNo varchar(20),
  Accepter varchar(10),
  pBillNo varchar(20),
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(50),
  printtms integer not null default 0
);
create unique index ux_StockIn on StockIn (lower(BillNo));

create table StockInDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  bchange @BOOL@,
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table StockOut (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  Deptid varchar(10),
  inoutkind integer not null default 29,
  AccDeptid varchar(10),
  EmpNo varchar(10),
  OriginNo varchar(20),
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(50),
  printtms integer not null default 0
);
create unique index ux_StockOut on StockOut (lower(BillNo));

create table StockOutDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table StockMove (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  OutDeptId varchar(10),
  InDeptid varchar(10),
  OriginNo varchar(20),
  EmpNo varchar(10),
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(50),
  printtms integer not null default 0
);
create unique index ux_StockMove on StockMove (lower(BillNo));

create table StockMoveDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table StockQum (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  Deptid varchar(10),
  InoutId integer not null default 7,
  ProvNo varchar(20),
  OrgBillNo varchar(30),
  InvoiceNo varchar(30),
  EmpNo varchar(10),
  Qid integer,
  recEmpNo varchar(10),
  qDeptid varchar(10),
  Accdeptid varchar(10),
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(100),
  printtms integer not null default 0
);
create unique index ux_StockQum on StockQum (lower(BillNo));

create table StockQumDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  bchange @BOOL@,
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table StockCheck (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  DeptId varchar(10),
  EmpNo varchar(10),
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(50),
  printtms integer not null default 0
);
create unique index ux_StockCheck on StockCheck (lower(BillNo));

create table StockCheckDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  AcQty numeric(18,4),
  AcPrice numeric(18,4),
  AcAmt numeric(18,4),
  FactQty numeric(18,4),
  FactPrice numeric(18,4),
  LoQty numeric(18,4),
  loAmt numeric(18,4),
  Remark varchar(30),
  stkno integer,
  primary key (BillNo, ItemNo)
);

create table StockReturn (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  Deptid varchar(10),
  inoutkind integer not null default 32,
  ProvNo varchar(20),
  OriginNo varchar(20),
  EmpNo varchar(10),
  Accepter varchar(10),
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(50),
  printtms integer not null default 0
);
create unique index ux_StockReturn on StockReturn (lower(BillNo));

create table StockReturnDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table StockBack (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  Deptid varchar(10),
  inoutid integer not null default 8,
  backdeptid varchar(10),
  Accepter varchar(10),
  AccDeptid varchar(10),
  EmpNo varchar(10),
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(50),
  printtms integer not null default 0
);
create unique index ux_StockBack on StockBack (lower(BillNo));

create table StockBackDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table StockRtnDtl (
  BillNo varchar(20),
  ItemNo integer,
  Goodsid varchar(20),
  Unit varchar(10)
);

create table PurChase (
  BillNo varchar(20) primary key,
  FDate @DATETIME@,
  Deptid varchar(10),
  ProvNo varchar(20),
  EmpNo varchar(10),
  reqDeptid varchar(10),
  pDate @DATETIME@,
  iState integer not null default 0,
  PurQty numeric(18,4) not null default 0,
  purAmt numeric(18,4) not null default 0,
  iPayState @BOOL@,
  GoodsQty numeric(18,4) not null default 0,
  GoodsAmt numeric(18,4) not null default 0,
  bTrans @BOOL@,
  Transfer varchar(10),
  Creater varchar(10),
  CreateTime @DATETIME@,
  Remark varchar(100),
  printtms integer not null default 0
);
create unique index ux_PurChase on PurChase (lower(BillNo));

create table purchaseDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  curQty numeric(18,4) not null default 0,
  maxqty numeric(18,4) not null default 0,
  minqty numeric(18,4) not null default 0,
  price1 varchar(30),
  price2 varchar(30),
  price3 varchar(30),
  Remark varchar(30),
  primary key (BillNo, ItemNo)
);

create table Quote (
  billno varchar(20) primary key,
  fdate @DATETIME@,
  provno varchar(20),
  stdate @DATETIME@,
  etdate @DATETIME@,
  btrans @BOOL@,
  transfer varchar(10),
  creater varchar(10),
  createdate @DATETIME@,
  remark varchar(200),
  printtms integer not null default 0
);
create unique index ux_Quote on Quote (lower(billno));

create table Quotedtl (
  itemno @IDENTITY@,
  billno varchar(20) not null,
  goodsid varchar(20),
  goodsname varchar(50),
  specs varchar(50),
  unit varchar(10),
  price numeric(18,4) not null default 0,
  price1 numeric(18,4) not null default 0,
  price2 varchar(100),
  remark varchar(200),
  iflag integer not null default 0,
  donedesc varchar(200)
);
create index ix_Quotedtl on Quotedtl (billno);

-- Stock ledger, written only by the stock engine.
create table GoodsStock (
  stkno @IDENTITY@,
  FDate @DATETIME@,
  Deptid varchar(10) not null,
  Goodsid varchar(20) not null,
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  gdsinno integer
);
create index ix_GoodsStock_pos on GoodsStock (Deptid, Goodsid, Unit);
create index ix_GoodsStock_goods on GoodsStock (Goodsid);
-- Lots still holding stock, in issue order (emptied lots stay in the table).
create index ix_GoodsStock_open on GoodsStock (Deptid, Goodsid, Unit, FDate, stkno) where Qty <> 0;
create index ix_GoodsStock_move on GoodsStock (gdsinno);
-- Zero-quantity lots still holding value (the checks and the stock sums read them).
create index ix_GoodsStock_stranded on GoodsStock (stkno) where Qty = 0 and Amount <> 0;

create table GoodsInout (
  gdsinno @IDENTITY@,
  Fdate @DATETIME@,
  Goodsid varchar(20) not null,
  Unit varchar(10),
  Deptid varchar(10) not null,
  inoutid integer not null,
  Qty numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  CostPrice numeric(18,4) not null default 0,
  costAmt numeric(18,4) not null default 0,
  pBillNo varchar(20),
  pitemno integer,
  provno varchar(20),
  billkind varchar(20)
);
create index ix_GoodsInout_pos on GoodsInout (Deptid, Goodsid, Unit, Fdate);
create index ix_GoodsInout_date on GoodsInout (Fdate);
create index ix_GoodsInout_bill on GoodsInout (pBillNo, billkind);

-- Which lots each outgoing movement consumed, so un-audit restores exactly those.
create table GoodsLotUse (
  useno @IDENTITY@,
  gdsinno integer not null,
  stkno integer not null,
  Qty numeric(18,4) not null default 0,
  Amount numeric(18,4) not null default 0,
  OldPrice numeric(18,4)
);
create index ix_GoodsLotUse_move on GoodsLotUse (gdsinno);
create index ix_GoodsLotUse_lot on GoodsLotUse (stkno);

create table MonthGoods (
  MthNo @IDENTITY@,
  YearMth varchar(6) not null,
  Deptid varchar(10),
  Goodsid varchar(20),
  Unit varchar(10),
  Price numeric(18,4) not null default 0,
  QcQty numeric(18,4) not null default 0,
  QcAmount numeric(18,4) not null default 0,
  InQty numeric(18,4) not null default 0,
  inAmount numeric(18,4) not null default 0,
  OutQty numeric(18,4) not null default 0,
  OutAmount numeric(18,4) not null default 0,
  QmQty numeric(18,4) not null default 0,
  QmAmount numeric(18,4) not null default 0
);
create index ix_MonthGoods on MonthGoods (YearMth, Deptid, Goodsid);

create table GoodsinoutSum (
  sessionid varchar(40) not null,
  deptid varchar(10),
  Goodsid varchar(20),
  Unit varchar(10),
  QcQty numeric(18,4) not null default 0,
  QcAmount numeric(18,4) not null default 0,
  InQty numeric(18,4) not null default 0,
  inAmount numeric(18,4) not null default 0,
  OutQty numeric(18,4) not null default 0,
  OutAmount numeric(18,4) not null default 0,
  QmQty numeric(18,4) not null default 0,
  QmAmount numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0
);
create index ix_GoodsinoutSum on GoodsinoutSum (sessionid);

-- Catering link.
create table FMenuType (
  FMenuId varchar(6) primary key,
  FTypeName varchar(20)
);

create table FMenu (
  BillNo varchar(20) primary key,
  FName varchar(50),
  fMenuId varchar(20),
  FUnit varchar(10),
  Price numeric(18,4) not null default 0,
  CostPrice numeric(18,4) not null default 0,
  sprice numeric(18,4) not null default 0,
  sprice2 numeric(18,4) not null default 0,
  sprice3 numeric(18,4) not null default 0,
  scrate numeric(18,4) not null default 0,
  gx varchar(50),
  metd varchar(200),
  std varchar(200),
  yq varchar(200),
  Remark varchar(200),
  CreateDate @DATETIME@
);

create table FMenuDtl (
  BillNo varchar(20) not null,
  ItemNo integer not null,
  Goodsid varchar(20),
  GoodsName varchar(100),
  Unit varchar(10),
  Qty numeric(18,4) not null default 0,
  qty2 numeric(18,4) not null default 0,
  qty3 numeric(18,4) not null default 0,
  Price numeric(18,4) not null default 0,
  price2 numeric(18,4) not null default 0,
  price3 numeric(18,4) not null default 0,
  purprice numeric(18,4) not null default 0,
  icalc integer not null default 0,
  itype integer not null default 0,
  Remark varchar(50),
  primary key (BillNo, ItemNo)
);

create table rs_interface (
  rsid @IDENTITY@,
  driver varchar(20),
  server varchar(100),
  dbname varchar(100),
  userid varchar(30),
  passwd varchar(200),
  imod integer not null default 1
);

-- One row per schema version the set has reached; the highest is its version.
create table SchemaVersion (
  Version integer primary key,
  ProgramVersion varchar(20) not null,
  Applied @DATETIME@ not null
);
