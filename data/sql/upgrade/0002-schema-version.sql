-- 变动: 账套记录自己的结构版本;旧账套补上餐饮接口的数据库驱动栏和查找零数量有金额批次的索引
-- Sets made before the version table record their version from now on.
create table SchemaVersion (
  Version integer primary key,
  ProgramVersion varchar(20) not null,
  Applied @DATETIME@ not null
);

-- Sets made before it was added find stranded lot values as fast as new ones.
create index if not exists ix_GoodsStock_stranded on GoodsStock (stkno) where Qty = 0 and Amount <> 0;

-- The version lives in SchemaVersion alone.
delete from dbinfo where name = 'SchemaVersion';
