import './index.css';
import './boot/persistedStores';
import { createRoot } from 'react-dom/client';
import { installChunkRecovery } from './boot/chunkRecovery';
import { installPageExit } from './boot/pageExit';
import { applyPreviewQuery } from './boot/previewQuery';
import { PageRoot } from './PageRoot';
import { platformService } from './platformService';

installPageExit();
applyPreviewQuery();
platformService.installOpenLinks();
installChunkRecovery();
// The demo build's test hook of the reader's services (never in product builds).
if (__DW_TEST_HOOKS__) void import('../reader/readerTestHooks');
if (__DW_TEST_HOOKS__) void import('../library/libraryTestHooks');
if (__DW_TEST_HOOKS__) void import('../downloads/downloadsTestHooks');
createRoot(document.getElementById('root')!).render(<PageRoot />);
