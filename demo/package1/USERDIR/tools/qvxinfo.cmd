/* QVXINFO.CMD - shows what the Quorvix installation put where */
say 'Lumetra Quorvix 7.0 (demonstration)'
say 'Product directory:' directory()
exit 0
