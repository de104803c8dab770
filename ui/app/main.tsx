import './index.css';
import './boot/persistedStores';
import { createRoot } from 'react-dom/client';
import { installChunkRecovery } from './boot/chunkRecovery';
import { installPageExit } from './boot/pageExit';
import { applyPreviewQuery } from './boot/previewQuery';
import { installPageRestCollection } from './boot/restCollection';
import { PageRoot } from './PageRoot';
import { installPageLinkEntry } from './routes/pageRoutes';
import { platformService } from '../core/platformService';
import { loadDownloadsTestHooks } from '../downloads';
import { loadLibraryTestHooks } from '../library';
import { loadReaderTestHooks } from '../reader';

installPageExit();
applyPreviewQuery();
platformService.installOpenLinks();
installChunkRecovery();
installPageLinkEntry();
installPageRestCollection();
// The demo build's test hooks (never in product builds): the personal stores
// and the data path, the reader's services, the library's stores and the
// download queue.
if (__DW_TEST_HOOKS__) {
  void import('../data/testing/testHooks');
  void loadReaderTestHooks();
  void loadLibraryTestHooks();
  void loadDownloadsTestHooks();
}
createRoot(document.getElementById('root')!).render(<PageRoot />);
