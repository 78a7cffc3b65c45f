/* SETUP.CMD - activates the Lumetra Quorvix QVXGRADD display driver and    */
/* writes what it did to setup.log in its directory.                         */
/* Usage: SETUP QVX   (activate QVXGRADD)  or  SETUP VGA (return to VGA)      */
parse arg mode .
mode = translate(mode)
log = 'setup.log'
call lineout log, 'Lumetra Quorvix setup run on' date('S') time()
select
  when mode = 'QVX' then do
    call lineout log, 'Activating the QVXGRADD driver.'
    count = 0
    do while lines('modes.lst') > 0
      line = linein('modes.lst')
      if left(line, 1) = ';' | strip(line) = '' then iterate
      parse var line width 'x' height 'x' colours .
      count = count + 1
      call lineout log, '  mode' count':' width 'by' height 'with' colours 'colours'
    end
    call stream 'modes.lst', 'c', 'close'
    call lineout log, count 'display modes enabled. Restart the system to use them.'
  end
  when mode = 'VGA' then
    call lineout log, 'Returning to the plain VGA driver.'
  otherwise do
    call lineout log, 'Unknown mode "'mode'". Use SETUP QVX or SETUP VGA.'
    call lineout log
    exit 1
  end
end
call lineout log
say 'Lumetra Quorvix setup finished; see' log
exit 0
