-- A fleet store as the first version of its schema left it (user_version
-- 1): two printers, one known by its serial and one by its target, and
-- their lines, the last one cut short.
PRAGMA application_id = 1349669748;
PRAGMA user_version = 1;
BEGIN TRANSACTION;
CREATE TABLE printers(  id INTEGER PRIMARY KEY,  kind TEXT NOT NULL CHECK (kind IN ('serial', 'target')),  key TEXT NOT NULL,  name TEXT NOT NULL DEFAULT '',  target TEXT NOT NULL DEFAULT '',  UNIQUE (kind, key));
INSERT INTO printers VALUES(1,'serial','TM0001','front-till','127.0.0.1:9100');
INSERT INTO printers VALUES(2,'target','/dev/ttyUSB0','kitchen','/dev/ttyUSB0');
CREATE TABLE lines(  id INTEGER PRIMARY KEY,  printer INTEGER NOT NULL REFERENCES printers(id),  at INTEGER NOT NULL,  name TEXT NOT NULL,  target TEXT NOT NULL,  digest TEXT NOT NULL,  action TEXT NOT NULL,  profile TEXT NOT NULL,  line INTEGER NOT NULL,  outcome TEXT NOT NULL CHECK (outcome IN ('confirmed', 'sent', 'partial')),  nv INTEGER NOT NULL CHECK (nv IN (0, 1)));
INSERT INTO lines VALUES(1,1,1700000000000,'front-till','127.0.0.1:9100','1F737FEA766976CCB48C725A20EFF8A3D7DF738A67FFDD94FBCC5B608DFE28BF','print-speed','shop.profile',1,'confirmed',0);
INSERT INTO lines VALUES(2,1,1700000001000,'front-till','127.0.0.1:9100','4DE1B5CA18F83AB57A96E02FA1530E5C604AE2D0C91D6ABC948D222E07C5F743','density','shop.profile',2,'sent',1);
INSERT INTO lines VALUES(3,1,1700000002000,'front-till','127.0.0.1:9100','3598CE6F965B2481FE26316C06B30950C46AC7F8E7229F104AA78F579997668D','nv-logo-store','shop.profile',3,'partial',1);
INSERT INTO lines VALUES(4,2,1700000003000,'kitchen','/dev/ttyUSB0','1F737FEA766976CCB48C725A20EFF8A3D7DF738A67FFDD94FBCC5B608DFE28BF','print-speed','shop.profile',1,'sent',0);
CREATE INDEX lines_by_digest ON lines(printer, digest);
CREATE INDEX lines_by_time ON lines(printer, at);
COMMIT;
