-- The two procedures callinfo calls on MySQL or MariaDB, over the call
-- records Asterisk writes into the table cdr (cdr_mysql or
-- cdr_adaptive_odbc).
--
--   mariadb -h HOST -u USER -p DATABASE < mysql.sql
--
-- callinfo runs  CALL <database>.<procedure>('<call id>')  with the
-- "database" setting of its credential file; the names are the credential
-- file's "spCallInfo" and "spRecordInfo".

-- Only for a database without call records yet: the columns read below.
CREATE TABLE IF NOT EXISTS cdr (
  calldate datetime NOT NULL DEFAULT CURRENT_TIMESTAMP,
  src varchar(80) NOT NULL DEFAULT '',
  dst varchar(80) NOT NULL DEFAULT '',
  duration int NOT NULL DEFAULT 0,
  billsec int NOT NULL DEFAULT 0,
  disposition varchar(45) NOT NULL DEFAULT '',
  uniqueid varchar(150) NOT NULL DEFAULT '',
  recordingfile varchar(255) NOT NULL DEFAULT '',
  KEY uniqueid (uniqueid)
);

-- One row for every id: _found 0 when there is no such call, whose id is
-- still the one asked for, so that an automatic recording of it is found.
-- What the records do not hold comes back as the empty text, as from the
-- PostgreSQL functions.
DROP PROCEDURE IF EXISTS spGetCallInformation;
CREATE PROCEDURE spGetCallInformation(IN callId varchar(150))
  SELECT IF(c.uniqueid IS NULL, 0, 1) AS _found,
         IFNULL(c.uniqueid, w.wanted) AS id,
         IFNULL(DATE_FORMAT(c.calldate, '%Y-%m-%d %H:%i:%s'), '') AS calldate,
         IFNULL(c.src, '') AS src,
         IFNULL(c.dst, '') AS dst,
         IFNULL(c.duration, 0) AS duration,
         IFNULL(c.disposition, '') AS disposition,
         IFNULL(c.recordingfile, '') AS monitor,
         w.wanted AS uniqueid
  FROM (SELECT callId AS wanted) w
  LEFT JOIN cdr c ON c.uniqueid = w.wanted
  ORDER BY c.calldate DESC
  LIMIT 1;

-- The recording that "force-play" plays; no row when the call has none.
DROP PROCEDURE IF EXISTS spRecordCallInformation;
CREATE PROCEDURE spRecordCallInformation(IN callId varchar(150))
  SELECT recordingfile AS audio FROM cdr
  WHERE uniqueid = callId AND recordingfile <> ''
  ORDER BY calldate DESC
  LIMIT 1;
